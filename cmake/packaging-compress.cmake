# Run by cpack after it has installed into its staging folder: for the .deb,
# the manual page and the changelog are compressed as Debian wants them
# (gzip -9n: no name, no time, so the package is reproducible).
if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()
file(GLOB_RECURSE brax_staged "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*")
set(brax_compress_candidates ${brax_staged})
list(FILTER brax_compress_candidates INCLUDE REGEX "/(man1/brax\\.1|doc/brax/changelog)$")
if(NOT brax_compress_candidates)
  message(FATAL_ERROR "packaging-compress: nothing to compress in ${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
endif()
foreach(file ${brax_compress_candidates})
  execute_process(COMMAND gzip -9nf "${file}" RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "packaging-compress: gzip ${file} failed")
  endif()
endforeach()

# Read by cpack for a Linux cross-build (cmake/packaging.cmake): the .deb's
# dependencies from dpkg-shlibdeps, run on the built brax against the
# target's libraries under /usr/TRIPLET. Their shlibs and symbols files
# belong to the cross packages (libc6-arm64-cross, ...) and name the
# target's packages with the architecture added (libc6:arm64) or the cross
# package itself (libgcc-s1-arm64-cross): both are turned back into the
# package names a machine of that architecture has.
if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()
set(brax_work "${CPACK_BRAX_BINARY_DIR}/cross-shlibdeps")
file(MAKE_DIRECTORY "${brax_work}/debian")
file(WRITE "${brax_work}/debian/control" "")
execute_process(
  COMMAND dpkg-shlibdeps -O "-l${CPACK_BRAX_TARGET_LIBDIR}" "${CPACK_BRAX_PROGRAM}"
  WORKING_DIRECTORY "${brax_work}"
  OUTPUT_VARIABLE brax_shlibs ERROR_VARIABLE brax_shlibs_errors RESULT_VARIABLE brax_status)
if(NOT brax_status EQUAL 0 OR NOT brax_shlibs MATCHES "^shlibs:Depends=")
  message(FATAL_ERROR "packaging-cross-depends: dpkg-shlibdeps failed: ${brax_shlibs_errors}")
endif()
string(REGEX REPLACE "^shlibs:Depends=([^\n]*).*" "\\1" brax_depends "${brax_shlibs}")
set(brax_arch "${CPACK_DEBIAN_PACKAGE_ARCHITECTURE}")
string(REPLACE ":${brax_arch}" "" brax_depends "${brax_depends}")
string(REPLACE "-${brax_arch}-cross" "" brax_depends "${brax_depends}")
set(CPACK_DEBIAN_PACKAGE_DEPENDS "${brax_depends}")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)

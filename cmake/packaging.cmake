# Installing brax (cmake --install) and its packages (cpack): a .deb and a
# .tar.gz on Linux, a .zip from each Windows build (64-bit and 32-bit).
#
# Linux, GNU layout:  bin/brax, share/man/man1/brax.1, share/doc/brax/ with
#                     the README, copyright, changelog and examples/ (a
#                     commented BRAX.CFG, a sample 3D list, a crontab line,
#                     systemd units: a service and timer, and templates for
#                     several systems; a logrotate sample), and the system's
#                     BRAX.CFG in <sysconfdir>/brax (cmake/config-folder.cmake)
#                     with every setting commented out.
# Windows, one folder: BRAX.EXE with BRAX.CFG beside it, since brax reads its
#                     configuration from its own folder; README.TXT,
#                     LICENSE.TXT; the sample list. Text files with CR LF line ends.
include(GNUInstallDirs)

set(BRAX_PACKAGE_VERSION ${PROJECT_VERSION})
set(BRAX_PACKAGE_CONTACT "brax developers <brax@example.org>" CACHE STRING
  "Maintainer named in the packages")
set(BRAX_EXAMPLES ${PROJECT_SOURCE_DIR}/examples)
set(BRAX_DOCS ${PROJECT_SOURCE_DIR}/docs)

if(WIN32)
  # Windows readers expect CR LF; Notepad before Windows 10 shows LF files as
  # one line.
  set(BRAX_CRLF_DIR ${PROJECT_BINARY_DIR}/crlf)
  configure_file(${BRAX_DOCS}/BRAX-windows.cfg ${BRAX_CRLF_DIR}/BRAX.CFG @ONLY NEWLINE_STYLE CRLF)
  configure_file(${BRAX_DOCS}/README-windows.txt ${BRAX_CRLF_DIR}/README.TXT @ONLY NEWLINE_STYLE CRLF)
  configure_file(${PROJECT_SOURCE_DIR}/LICENSE ${BRAX_CRLF_DIR}/LICENSE.TXT @ONLY NEWLINE_STYLE CRLF)
  install(PROGRAMS $<TARGET_FILE:brax> DESTINATION . RENAME BRAX.EXE)
  install(FILES ${BRAX_CRLF_DIR}/BRAX.CFG ${BRAX_CRLF_DIR}/README.TXT ${BRAX_CRLF_DIR}/LICENSE.TXT
    ${BRAX_EXAMPLES}/pnt24.360
    DESTINATION .)
  set(CPACK_GENERATOR ZIP)
  # brax-VERSION-win64.zip and brax-VERSION-win32.zip, the same files in each.
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(BRAX_WINDOWS_PACKAGE win64)
  else()
    set(BRAX_WINDOWS_PACKAGE win32)
  endif()
  set(CPACK_SYSTEM_NAME ${BRAX_WINDOWS_PACKAGE})
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
else()
  install(TARGETS brax RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${BRAX_DOCS}/brax.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${PROJECT_SOURCE_DIR}/README.md ${BRAX_DOCS}/copyright ${BRAX_DOCS}/changelog
    DESTINATION ${CMAKE_INSTALL_DOCDIR})
  install(FILES ${BRAX_EXAMPLES}/BRAX.CFG ${BRAX_EXAMPLES}/pnt24.360
    ${BRAX_DOCS}/examples/brax.crontab ${BRAX_DOCS}/examples/brax.service ${BRAX_DOCS}/examples/brax.timer
    ${BRAX_DOCS}/examples/brax@.service ${BRAX_DOCS}/examples/brax@.timer ${BRAX_DOCS}/examples/brax.logrotate
    DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)

  # The system's BRAX.CFG: the example with every setting commented out, so
  # an installed brax converts nothing until the sysop says what.
  file(READ ${BRAX_EXAMPLES}/BRAX.CFG brax_example_cfg)
  # Every line that begins with something other than ';' gets one. (A '^'
  # would match again after each replacement: the file starts with a comment.)
  string(REGEX REPLACE "\n([^;\n])" "\n;\\1" brax_system_cfg "${brax_example_cfg}")
  file(WRITE ${PROJECT_BINARY_DIR}/system/BRAX.CFG
    "; The system's BRAX.CFG (${BRAX_CONFIG_DIR}/BRAX.CFG). Every setting is\n"
    "; commented out: take the ';' off those you use.\n;\n${brax_system_cfg}")
  # A BRAX.CFG already there is the sysop's: cmake --install leaves it, and
  # the .deb marks it a conffile, so dpkg keeps it too.
  # file(INSTALL) puts DESTDIR before the destination itself.
  if(IS_ABSOLUTE "${BRAX_CONFIG_INSTALL_DIR}")
    set(brax_config_destination "${BRAX_CONFIG_INSTALL_DIR}")
  else()
    set(brax_config_destination "\${CMAKE_INSTALL_PREFIX}/${BRAX_CONFIG_INSTALL_DIR}")
  endif()
  install(CODE "
    if(EXISTS \"\$ENV{DESTDIR}${brax_config_destination}/BRAX.CFG\")
      message(STATUS \"Kept: \$ENV{DESTDIR}${brax_config_destination}/BRAX.CFG\")
    else()
      file(INSTALL DESTINATION \"${brax_config_destination}\" TYPE FILE FILES \"${PROJECT_BINARY_DIR}/system/BRAX.CFG\")
    endif()")
  file(WRITE ${PROJECT_BINARY_DIR}/debian/conffiles "${BRAX_CONFIG_DIR}/BRAX.CFG\n")
  set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${PROJECT_BINARY_DIR}/debian/conffiles)
  # Files outside the prefix (/etc/brax) go through DESTDIR into the
  # packages, never into the building machine's own folders.
  set(CPACK_SET_DESTDIR ON)
  set(CPACK_GENERATOR "DEB;TGZ")
endif()

set(CPACK_PACKAGE_NAME brax)
set(CPACK_PACKAGE_VERSION ${BRAX_PACKAGE_VERSION})
set(CPACK_PACKAGE_VENDOR "brax developers")
set(CPACK_PACKAGE_CONTACT ${BRAX_PACKAGE_CONTACT})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "convert FidoNet point lists from the 3D form to the 4D form")
set(CPACK_PACKAGE_DESCRIPTION
  "brax converts up to nine FidoNet point lists from the 3D form (points
listed as a fake net under a Host record) to the 4D form (a Boss record
naming the boss node, the points following it). It runs unattended from
cron or a systemd timer and reads its settings from BRAX.CFG in the folder
it was started from, so one installed brax serves several systems through
symbolic links; started by its bare name it reads /etc/brax/BRAX.CFG.")
set(CPACK_PACKAGE_FILE_NAME ${CPACK_PACKAGE_NAME}-${BRAX_PACKAGE_VERSION}-${CMAKE_SYSTEM_PROCESSOR})
if(WIN32)
  set(CPACK_PACKAGE_FILE_NAME ${CPACK_PACKAGE_NAME}-${BRAX_PACKAGE_VERSION}-${BRAX_WINDOWS_PACKAGE})
endif()
# Debian wants stripped binaries; the fault report's routine names survive in
# the dynamic symbol table (-rdynamic). BRAX.EXE keeps its line tables, which
# the MinGW addr2line needs to name anything.
if(NOT WIN32)
  set(CPACK_STRIP_FILES ON)
endif()
# The sources, build trees and scratch runs never go into a package.
set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git/" "/build.*/" "/demo-run/")

# Debian files FidoNet tools under net.
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# A cross-build (cmake/linux-*.cmake) names its Debian architecture, which
# dpkg on the building machine cannot tell, and takes its dependencies from
# the target's libraries under /usr/TRIPLET, where the cross compiler's C
# library lies (cmake/packaging-cross-depends.cmake).
if(CMAKE_CROSSCOMPILING AND NOT WIN32)
  set(brax_debian_arches "aarch64=arm64;armv7l=armhf;i686=i386")
  foreach(pair ${brax_debian_arches})
    string(REPLACE "=" ";" pair "${pair}")
    list(GET pair 0 processor)
    if(CMAKE_SYSTEM_PROCESSOR STREQUAL processor)
      list(GET pair 1 CPACK_DEBIAN_PACKAGE_ARCHITECTURE)
    endif()
  endforeach()
  set(CPACK_BRAX_BINARY_DIR ${PROJECT_BINARY_DIR})
  set(CPACK_BRAX_PROGRAM ${PROJECT_BINARY_DIR}/brax)
  set(CPACK_BRAX_TARGET_LIBDIR /usr/${BRAX_CROSS_TRIPLET}/lib)
  set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/packaging-cross-depends.cmake)
endif()
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "")
# Debian wants the manual page and the changelog compressed (gzip -9n); done
# in the staging folder, so cmake --install keeps them plain.
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/packaging-compress.cmake)

include(CPack)

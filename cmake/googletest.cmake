# Provides GTest::gtest and GTest::gtest_main, and sets BRAX_GOOGLETEST_FOUND.
# Without GoogleTest the tests are left out with a message, so a plain
# `cmake -S . -B build && cmake --build build` builds brax anyway.
#
# Native builds use the installed GoogleTest (libgtest-dev). A cross-build
# (for Windows, or for another processor's Linux) compiles GoogleTest from
# Debian's source package (googletest, in /usr/src/googletest) with the same
# toolchain, since no prebuilt library for the target exists.
if(CMAKE_CROSSCOMPILING)
  set(BRAX_GOOGLETEST_SOURCE_DIR /usr/src/googletest CACHE PATH
    "GoogleTest source tree compiled into the cross-build")
  if(NOT EXISTS ${BRAX_GOOGLETEST_SOURCE_DIR}/CMakeLists.txt)
    set(BRAX_GOOGLETEST_FOUND OFF)
    return()
  endif()
  # A function scope keeps these settings to GoogleTest's own directory.
  function(brax_add_googletest source_dir)
    # Options of GoogleTest's own CMakeLists.txt, set before it reads them.
    set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
    # GoogleTest's old policy settings would ignore link-time optimisation
    # with a warning for each library; it gains nothing from it anyway.
    set(CMAKE_INTERPROCEDURAL_OPTIMIZATION_RELEASE OFF)
    # EXCLUDE_FROM_ALL: only what the tests link against is built.
    add_subdirectory(${source_dir} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  endfunction()
  brax_add_googletest(${BRAX_GOOGLETEST_SOURCE_DIR})
  # GoogleTest 1.12 and later define these aliases themselves.
  if(NOT TARGET GTest::gtest)
    add_library(GTest::gtest ALIAS gtest)
  endif()
  if(NOT TARGET GTest::gtest_main)
    add_library(GTest::gtest_main ALIAS gtest_main)
  endif()
  # List the tests when ctest starts rather than right after each link, so
  # the build itself never starts Wine or qemu.
  set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)
  set(BRAX_GOOGLETEST_FOUND ON)
else()
  find_package(GTest QUIET)
  set(BRAX_GOOGLETEST_FOUND ${GTest_FOUND})
endif()

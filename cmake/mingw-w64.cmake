# What the two Windows toolchain files share (mingw-w64-x86_64.cmake,
# mingw-w64-i686.cmake): Debian's MinGW-w64 GCC with the posix thread model
# for BRAX_MINGW_TRIPLET, a static runtime, and Wine as the test emulator.
#
# Programs are linked fully static (libgcc, libstdc++, winpthread), so the
# .exe needs nothing beyond the system DLLs of a bare Windows.
set(CMAKE_SYSTEM_NAME Windows)

set(CMAKE_C_COMPILER ${BRAX_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${BRAX_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${BRAX_MINGW_TRIPLET}-windres)

# Headers, libraries and CMake packages come from the MinGW sysroot only;
# helper programs come from the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${BRAX_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# ctest and gtest_discover_tests start each test program through the emulator.
# Debian installs the loaders in /usr/lib/wine and puts nothing on PATH:
# wine64 (package wine64) for 64-bit programs, wine (package wine32, of the
# i386 architecture) for 32-bit ones. Other systems have them on PATH.
if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
  find_program(BRAX_WINE_LOADER NAMES ${BRAX_WINE_LOADER_NAMES}
    HINTS /usr/lib/wine
    DOC "Wine loader that runs the cross-built test programs")
  if(BRAX_WINE_LOADER)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${BRAX_WINE_LOADER})
  endif()
endif()

# Cross-build for 32-bit Windows with Debian's MinGW-w64 GCC, posix thread
# model (g++-mingw-w64-i686-posix), and run the built programs under Wine.
#
#   cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-i686.cmake
#
# Programs are linked fully static (libgcc, libstdc++, winpthread), so the
# .exe needs nothing beyond the system DLLs of a bare Windows.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(BRAX_MINGW_TRIPLET i686-w64-mingw32)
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

# ctest and gtest_discover_tests start each test program through the emulator:
# Debian's wine32 package installs the 32-bit loader as /usr/lib/wine/wine.
if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
  find_program(BRAX_WINE_LOADER NAMES wine
    HINTS /usr/lib/wine
    DOC "Wine loader that runs the cross-built test programs")
  if(BRAX_WINE_LOADER)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${BRAX_WINE_LOADER})
  endif()
endif()

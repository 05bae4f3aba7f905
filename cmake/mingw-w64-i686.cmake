# Cross-build for 32-bit Windows with Debian's MinGW-w64 GCC, posix thread
# model (g++-mingw-w64-i686-posix), and run the built programs under Wine
# (wine32 of the i386 architecture).
#
#   cmake -S . -B build-win32 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-i686.cmake
set(CMAKE_SYSTEM_PROCESSOR i686)
set(BRAX_MINGW_TRIPLET i686-w64-mingw32)
# Debian's 32-bit loader is /usr/lib/wine/wine; elsewhere wine on PATH
# starts 32-bit programs.
set(BRAX_WINE_LOADER_NAMES wine)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)

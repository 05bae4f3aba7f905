# Cross-build for 64-bit Windows with Debian's MinGW-w64 GCC, posix thread
# model (g++-mingw-w64-x86-64-posix), and run the built programs under Wine
# (wine64).
#
#   cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(BRAX_MINGW_TRIPLET x86_64-w64-mingw32)
set(BRAX_WINE_LOADER_NAMES wine64 wine)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)

# Cross-build for 32-bit x86 Linux (Debian i386) with Debian's
# g++-i686-linux-gnu:
#
#   cmake -S . -B build-i386 -DCMAKE_TOOLCHAIN_FILE=cmake/linux-i686.cmake
set(CMAKE_SYSTEM_PROCESSOR i686)
set(BRAX_CROSS_TRIPLET i686-linux-gnu)
set(BRAX_QEMU_ARCH i386)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)

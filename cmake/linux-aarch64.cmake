# Cross-build for 64-bit ARM Linux (Debian arm64) with Debian's
# g++-aarch64-linux-gnu:
#
#   cmake -S . -B build-arm64 -DCMAKE_TOOLCHAIN_FILE=cmake/linux-aarch64.cmake
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(BRAX_CROSS_TRIPLET aarch64-linux-gnu)
set(BRAX_QEMU_ARCH aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)

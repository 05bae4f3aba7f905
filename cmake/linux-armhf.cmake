# Cross-build for 32-bit ARM Linux with hardware floating point (Debian
# armhf: ARMv7, VFPv3-D16, Thumb-2) with Debian's g++-arm-linux-gnueabihf:
#
#   cmake -S . -B build-armhf -DCMAKE_TOOLCHAIN_FILE=cmake/linux-armhf.cmake
set(CMAKE_SYSTEM_PROCESSOR armv7l)
set(BRAX_CROSS_TRIPLET arm-linux-gnueabihf)
set(BRAX_QEMU_ARCH arm)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)

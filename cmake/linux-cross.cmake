# What the Linux cross-builds share (cmake/linux-aarch64.cmake,
# linux-armhf.cmake, linux-i686.cmake set BRAX_CROSS_TRIPLET and
# CMAKE_SYSTEM_PROCESSOR, then include this): Debian's cross compilers
# (g++-TRIPLET) and the target's C library from its -cross packages, which
# lie under /usr/TRIPLET. Built programs run under Debian's qemu-user
# (qemu-user-static), which finds the target's loader and libraries there.
set(CMAKE_SYSTEM_NAME Linux)

set(CMAKE_C_COMPILER ${BRAX_CROSS_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${BRAX_CROSS_TRIPLET}-g++)

# Headers, libraries and CMake packages of the target only; helper programs
# come from the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${BRAX_CROSS_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# ctest and gtest_discover_tests start each test program through the
# emulator.
if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
  find_program(BRAX_QEMU_USER qemu-${BRAX_QEMU_ARCH}-static
    DOC "qemu-user emulator that runs the cross-built test programs")
  if(BRAX_QEMU_USER)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${BRAX_QEMU_USER} -L /usr/${BRAX_CROSS_TRIPLET})
  endif()
endif()

# 32-bit ARM with hardware floating point (Debian armhf: ARMv7 and later,
# such as a Raspberry Pi 2 or newer on a 32-bit system).  Needs the Debian
# packages g++-arm-linux-gnueabihf and, to run what it builds,
# qemu-user-static.
set(CMAKE_SYSTEM_PROCESSOR armv7l)
set(SAVTOOLS_CROSS_TRIPLET arm-linux-gnueabihf)
set(SAVTOOLS_DEBIAN_ARCH armhf)
set(SAVTOOLS_QEMU qemu-arm-static)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)

# 64-bit ARM (Debian arm64, such as a Raspberry Pi 3 or newer on a 64-bit
# system).  Needs the Debian packages g++-aarch64-linux-gnu and, to run what
# it builds, qemu-user-static.
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(SAVTOOLS_CROSS_TRIPLET aarch64-linux-gnu)
set(SAVTOOLS_DEBIAN_ARCH arm64)
set(SAVTOOLS_QEMU qemu-aarch64-static)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)

# IBM Z (Debian s390x): a 64-bit big-endian target, on which the sav
# format's little-endian sector numbers are not the host's byte order.
# Needs the Debian packages g++-s390x-linux-gnu and, to run what it builds,
# qemu-user-static.
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(SAVTOOLS_CROSS_TRIPLET s390x-linux-gnu)
set(SAVTOOLS_DEBIAN_ARCH s390x)
set(SAVTOOLS_QEMU qemu-s390x-static)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)

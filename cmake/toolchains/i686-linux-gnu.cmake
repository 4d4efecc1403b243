# 32-bit PCs (Debian i386).  Needs the Debian packages g++-i686-linux-gnu
# and, to run what it builds, qemu-user-static.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(SAVTOOLS_CROSS_TRIPLET i686-linux-gnu)
set(SAVTOOLS_DEBIAN_ARCH i386)
set(SAVTOOLS_QEMU qemu-i386-static)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)

# Cross-compiling for Linux on another processor with Debian's cross
# compilers (package g++-<triplet>).  The toolchain file of each target sets
# these and then includes this file:
#   CMAKE_SYSTEM_PROCESSOR  the target's processor
#   SAVTOOLS_CROSS_TRIPLET  the compilers' prefix, e.g. arm-linux-gnueabihf
#   SAVTOOLS_DEBIAN_ARCH    the Debian architecture the packages are for
#   SAVTOOLS_QEMU           the qemu-user program that runs its binaries
set(CMAKE_SYSTEM_NAME Linux)

set(CMAKE_C_COMPILER ${SAVTOOLS_CROSS_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${SAVTOOLS_CROSS_TRIPLET}-g++)

# No find root path: the cross compilers find their own C and C++ libraries
# in /usr/<triplet>, and the build needs nothing else for the target (a
# cross build makes GoogleTest from its sources: tests/CMakeLists.txt).

# The target's binaries run here under qemu-user, which finds their loader
# and libraries in the cross compiler's sysroot (-L): no binfmt needed.
# This is the one place that says how: CTest runs a cross build's tests
# through it, and the tests run the programs under test through it.  The
# loader would still read the host's /etc/ld.so.cache, which lists the
# target's own multiarch libraries where those are installed (libc6:armhf,
# say, for packaging), and a libc from another build than the loader's
# crashes (in fork, for one); LD_LIBRARY_PATH, set for the target's
# programs alone (-E), keeps them to the sysroot.
find_program(SAVTOOLS_QEMU_PATH ${SAVTOOLS_QEMU})
if(SAVTOOLS_QEMU_PATH)
  set(savtools_sysroot /usr/${SAVTOOLS_CROSS_TRIPLET})
  set(CMAKE_CROSSCOMPILING_EMULATOR ${SAVTOOLS_QEMU_PATH}
    -L ${savtools_sysroot} -E LD_LIBRARY_PATH=${savtools_sysroot}/lib)
endif()

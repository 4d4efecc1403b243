# CPack: a Debian package and a .tar.gz of what install-rules.cmake installs,
# or for Windows a .zip.
#   cpack --config build/release/CPackConfig.cmake -G DEB   (or -G TGZ)
#   cpack --config build/windows/CPackConfig.cmake          (the .zip)
# A packager names themselves: -DSAVTOOLS_PACKAGE_MAINTAINER="Name <address>".
set(SAVTOOLS_PACKAGE_MAINTAINER "The savtools authors <savtools@example.org>"
  CACHE STRING "Maintainer named in the Debian package")

set(CPACK_PACKAGE_NAME savtools)
set(CPACK_PACKAGE_VENDOR "savtools")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${SAVTOOLS_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "convert between msxPlayer sav files and raw disk images")
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "Four command-line programs for the sector logs (sav files) that"
  "msxPlayer saves. log2img writes every record of a sav file into an"
  "existing raw disk image, in place. img2log captures the 1440 sectors"
  "of a 720 KB disk image into a sav file, creating or overwriting it."
  "savinfo tells what a sav file would do to each file of a FAT12 disk"
  "image, and warns before it goes onto the wrong disk. diff2log writes"
  "the sectors in which two disk images differ as a sav file.")
if(WIN32)
  set(CPACK_GENERATOR ZIP)
else()
  set(CPACK_GENERATOR "DEB;TGZ")
endif()
set(CPACK_SOURCE_GENERATOR "")
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/packages)
set(CPACK_STRIP_FILES ON)
set(CPACK_VERBATIM_VARIABLES ON)

# Reproducible packages: file times from SOURCE_DATE_EPOCH (by default the
# commit's time, package-time.cmake), and every package packed again in a
# fixed form (reproducible-packages.cmake; it needs GNU tar, gzip, zip and
# dpkg-deb).
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/package-time.cmake)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE
  GROUP_READ GROUP_EXECUTE
  WORLD_READ WORLD_EXECUTE)
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/reproducible-packages.cmake)
set(CPACK_SAVTOOLS_SOURCE_DIR ${PROJECT_SOURCE_DIR})

# Package only this project's own component.
set(CPACK_INSTALL_CMAKE_PROJECTS
  "${PROJECT_BINARY_DIR};${PROJECT_NAME};${SAVTOOLS_INSTALL_COMPONENT};/")

# Debian package.  Its dependencies come from dpkg-shlibdeps (package
# dpkg-dev, which also needs `file`): the programs use only libc.
set(CPACK_DEBIAN_PACKAGE_NAME savtools)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${SAVTOOLS_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# A native package (the project's version, no Debian revision): the project
# makes its own .deb, so packaging/debian/changelog is its changelog, and its
# top entry is for this version (release.cmake).  That and
# the copyright file go in by debian-docs.cmake.
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/debian-docs.cmake)
set(CPACK_SAVTOOLS_DOC_DIR ${CMAKE_INSTALL_DOCDIR})

# Archives: savtools-<version>-Linux.tar.gz holding bin/, share/man/,
# share/doc/; savtools-<version>-win64.zip holding log2img.exe, img2log.exe,
# savinfo.exe, diff2log.exe, README.md and LICENSE.
set(CPACK_ARCHIVE_COMPONENT_INSTALL OFF)

# A Debian cross build (cmake/toolchains/debian-cross.cmake) packages for
# its target: savtools_<version>_armhf.deb, savtools-<version>-Linux-armhf.tar.gz.
# dpkg-shlibdeps works out the Depends from the target's own C library and
# its symbols, installed alongside through multiarch (libc6:armhf and
# libgcc-s1:armhf, after `dpkg --add-architecture armhf`), as for any
# Debian cross build.  Without them it fails, finding no libc.so.6.
if(SAVTOOLS_DEBIAN_ARCH)
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${SAVTOOLS_DEBIAN_ARCH})
  set(CPACK_SYSTEM_NAME Linux-${SAVTOOLS_DEBIAN_ARCH})
endif()

include(CPack)

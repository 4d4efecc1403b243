# CPack: a Debian package and a .tar.gz of the component savtools, or for
# Windows a .zip, in build/<preset>/packages:
#   (cd build/release && cpack -G DEB)      (or -G TGZ)
# A packager names themselves: -DSAVTOOLS_PACKAGE_MAINTAINER="Name <address>".
set(SAVTOOLS_PACKAGE_MAINTAINER "The savtools authors <savtools@example.org>"
  CACHE STRING "Maintainer named in the Debian package")

set(CPACK_PACKAGE_NAME savtools)
set(CPACK_PACKAGE_VENDOR "savtools")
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
set(CPACK_INSTALL_CMAKE_PROJECTS "${PROJECT_BINARY_DIR};${PROJECT_NAME};savtools;/")
set(CPACK_SAVTOOLS_SOURCE_DIR ${PROJECT_SOURCE_DIR})

# Reproducible packages: every file has the time SOURCE_DATE_EPOCH, by
# default the commit's (package-time.cmake), and every package is packed
# again in a fixed form (reproducible-packages.cmake).
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/package-time.cmake)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/reproducible-packages.cmake)

# A native Debian package (the project's version, no Debian revision), so
# packaging/debian/changelog is its changelog; that and the copyright file
# go in by debian-docs.cmake.  Its Depends comes from dpkg-shlibdeps
# (packages dpkg-dev and file), which a cross build reads from the target's
# own libraries (libc6:armhf, say, after `dpkg --add-architecture armhf`).
set(CPACK_DEBIAN_PACKAGE_NAME savtools)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${SAVTOOLS_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/debian-docs.cmake)
set(CPACK_SAVTOOLS_DOC_DIR ${CMAKE_INSTALL_DOCDIR})
# A cross build (CMakePresets.json) names the Debian architecture it is for:
# savtools_<version>_armhf.deb, savtools-<version>-Linux-armhf.tar.gz.
if(CPACK_DEBIAN_PACKAGE_ARCHITECTURE)
  set(CPACK_SYSTEM_NAME Linux-${CPACK_DEBIAN_PACKAGE_ARCHITECTURE})
endif()

include(CPack)

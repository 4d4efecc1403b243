# CPack runs this after staging each package's files (CPACK_PRE_BUILD_SCRIPTS).
# The Debian package carries in its doc dir what Debian asks for: the
# licence as a machine-readable copyright file, in place of LICENSE, and
# the changelog, compressed without a time stamp.
if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()
set(doc_dir "${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}/${CPACK_SAVTOOLS_DOC_DIR}")
set(readable OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)

# LICENSE: a title, the copyright line, then the licence text, which the
# copyright file indents by one space, with a lone dot for an empty line.
file(READ "${CPACK_SAVTOOLS_SOURCE_DIR}/LICENSE" licence)
if(NOT licence MATCHES "\nCopyright \\(c\\) ([^\n]+)\n\n(.*)$")
  message(FATAL_ERROR "LICENSE has no line \"Copyright (c) ...\" before the licence text")
endif()
set(holders "${CMAKE_MATCH_1}")
string(STRIP "${CMAKE_MATCH_2}" text)
string(REPLACE "\n\n" "\n.\n" text "${text}")
string(REPLACE "\n" "\n " text "${text}")
file(WRITE "${doc_dir}/copyright"
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: ${CPACK_PACKAGE_NAME}

Files: *
Copyright: ${holders}
License: Expat

License: Expat
 ${text}
")
file(REMOVE "${doc_dir}/LICENSE")

execute_process(COMMAND gzip -9 -n -c "${CPACK_SAVTOOLS_SOURCE_DIR}/packaging/debian/changelog"
  OUTPUT_FILE "${doc_dir}/changelog.gz" COMMAND_ERROR_IS_FATAL ANY)
file(CHMOD "${doc_dir}/copyright" "${doc_dir}/changelog.gz" PERMISSIONS ${readable})

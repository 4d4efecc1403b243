# CPack runs this for each generator after staging the install and before
# packing it (CPACK_PRE_BUILD_SCRIPTS).  The Debian package carries the
# documents Debian asks for in its doc dir: the licence as a
# machine-readable copyright file, in place of LICENSE, and the changelog,
# compressed without a time stamp.
if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()

set(doc_dir "${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}/${CPACK_SAVTOOLS_DOC_DIR}")
set(source_dir "${CPACK_SAVTOOLS_SOURCE_DIR}")
set(readable OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)

# LICENSE: a title, the copyright line, then the licence text.
file(READ "${source_dir}/LICENSE" licence)
if(NOT licence MATCHES "\nCopyright \\(c\\) ([^\n]+)\n\n(.*)$")
  message(FATAL_ERROR "LICENSE has no line \"Copyright (c) ...\" before the licence text")
endif()
set(holders "${CMAKE_MATCH_1}")
string(STRIP "${CMAKE_MATCH_2}" text)
# In the copyright file the text is indented by one space, and an empty
# line is a lone dot.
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
file(CHMOD "${doc_dir}/copyright" PERMISSIONS ${readable})
file(REMOVE "${doc_dir}/LICENSE")

execute_process(
  COMMAND gzip -9 -n -c "${source_dir}/packaging/debian/changelog"
  OUTPUT_FILE "${doc_dir}/changelog.gz"
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "gzip of the Debian changelog failed: ${status}")
endif()
file(CHMOD "${doc_dir}/changelog.gz" PERMISSIONS ${readable})

# CPack reads this for each generator (CPACK_PROJECT_CONFIG_FILE).  Every
# file in a package gets the time SOURCE_DATE_EPOCH; unless the builder set
# it, that is the time of the commit packaged, so one commit gives the same
# package bytes wherever and whenever it is built.
if("$ENV{SOURCE_DATE_EPOCH}" STREQUAL "")
  execute_process(COMMAND git -C "${CPACK_SAVTOOLS_SOURCE_DIR}" log -1 --format=%ct
    OUTPUT_VARIABLE commit_time OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(commit_time MATCHES "^[0-9]+$")
    set(ENV{SOURCE_DATE_EPOCH} "${commit_time}")
  else()
    message(WARNING "SOURCE_DATE_EPOCH is not set and ${CPACK_SAVTOOLS_SOURCE_DIR} "
      "is no git checkout: the packages take their files' own times")
  endif()
endif()

# Formats PAGE with groff's man macros and every warning on; any output on
# stderr (a warning or an error) fails the check.  Without groff the check
# is skipped, and says why in the file SKIP_NOTE for ctest to show.
cmake_minimum_required(VERSION 3.25)
find_program(GROFF groff)
if(NOT GROFF)
  set(reason "groff is not installed (Debian package groff-base)")
  file(WRITE ${SKIP_NOTE} "${reason}\n")
  message(NOTICE "skipped: ${reason}")
  return()
endif()

execute_process(
  COMMAND ${GROFF} -man -ww -z ${PAGE}
  RESULT_VARIABLE status
  OUTPUT_VARIABLE out
  ERROR_VARIABLE err)
if(NOT status EQUAL 0 OR NOT err STREQUAL "")
  message(FATAL_ERROR "groff -man -ww -z ${PAGE} (status ${status}):\n${err}")
endif()

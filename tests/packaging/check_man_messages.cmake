# Every line PROGRAM prints without operands, and the two error messages,
# must appear word for word in its manual page PAGE.  RUNNER, if given, is
# the command that runs PROGRAM (qemu-user, for a cross build).
execute_process(
  COMMAND ${RUNNER} ${PROGRAM}
  RESULT_VARIABLE status
  OUTPUT_VARIABLE out
  ERROR_VARIABLE err)
if(NOT status EQUAL 1)
  message(FATAL_ERROR "${PROGRAM} without operands: status ${status}, expected 1")
endif()
string(REPLACE "\n" ";" lines "${err}")
list(REMOVE_ITEM lines "")
if(lines STREQUAL "")
  message(FATAL_ERROR "${PROGRAM} without operands printed nothing on stderr")
endif()
list(APPEND lines "Read error." "Write error.")

file(READ ${PAGE} page)
foreach(line IN LISTS lines)
  string(FIND "${page}" "\"${line}\"" at)
  if(at EQUAL -1)
    message(SEND_ERROR "${PAGE} does not show the message \"${line}\"")
  endif()
endforeach()

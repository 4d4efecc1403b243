# Every line PROGRAM prints without operands (ending with USAGE_STATUS,
# 1 unless given), and each of MESSAGES (the two error messages unless
# given; "|" between them), must appear word for word, in double quotes, in its manual page
# PAGE.  RUNNER, if given, is the command that runs PROGRAM (qemu-user, for
# a cross build).
if(NOT DEFINED USAGE_STATUS)
  set(USAGE_STATUS 1)
endif()
if(NOT DEFINED MESSAGES)
  set(MESSAGES "Read error.|Write error.")
endif()
string(REPLACE "|" ";" MESSAGES "${MESSAGES}")
execute_process(
  COMMAND ${RUNNER} ${PROGRAM}
  RESULT_VARIABLE status
  OUTPUT_VARIABLE out
  ERROR_VARIABLE err)
if(NOT status EQUAL USAGE_STATUS)
  message(FATAL_ERROR "${PROGRAM} without operands: status ${status}, expected ${USAGE_STATUS}")
endif()
string(REPLACE "\n" ";" lines "${err}")
list(REMOVE_ITEM lines "")
if(lines STREQUAL "")
  message(FATAL_ERROR "${PROGRAM} without operands printed nothing on stderr")
endif()
list(APPEND lines ${MESSAGES})

file(READ ${PAGE} page)
foreach(line IN LISTS lines)
  string(FIND "${page}" "\"${line}\"" at)
  if(at EQUAL -1)
    message(SEND_ERROR "${PAGE} does not show the message \"${line}\"")
  endif()
endforeach()

# Every line PROGRAM prints without operands (ending with USAGE_STATUS,
# 1 unless given), and each of its messages, which MESSAGES_PROGRAM prints
# a line each when given PROGRAM's name, must appear word for word, in
# double quotes, in its manual page PAGE.  RUNNER, if given, is the command
# that runs both (qemu-user, for a cross build).
if(NOT DEFINED USAGE_STATUS)
  set(USAGE_STATUS 1)
endif()
cmake_path(GET PROGRAM STEM name)
execute_process(
  COMMAND ${RUNNER} ${MESSAGES_PROGRAM} ${name}
  RESULT_VARIABLE status
  OUTPUT_VARIABLE messages)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${MESSAGES_PROGRAM} ${name}: status ${status}")
endif()
string(REPLACE "\n" ";" MESSAGES "${messages}")
list(REMOVE_ITEM MESSAGES "")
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

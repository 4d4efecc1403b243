# Installs COMPONENT of BUILD_DIR under a fresh PREFIX and checks that the
# paths of EXPECTED (relative to PREFIX) are there, and nothing else; then
# uninstalls by the manifest (UNINSTALL_SCRIPT) and checks that no file is
# left, nor the doc dir DOC_DIR or the data dir DATA_DIR.
# RUNNER, if given, is the command that runs the installed programs
# (qemu-user, for a cross build).
file(REMOVE_RECURSE ${PREFIX})
execute_process(
  COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
          --component ${COMPONENT}
  RESULT_VARIABLE status
  OUTPUT_VARIABLE out
  ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed with status ${status}:\n${out}${err}")
endif()

file(GLOB_RECURSE installed LIST_DIRECTORIES false RELATIVE ${PREFIX} ${PREFIX}/*)
list(SORT installed)
set(wanted ${EXPECTED})
list(SORT wanted)
if(NOT installed STREQUAL wanted)
  message(FATAL_ERROR "installed:\n  ${installed}\nexpected:\n  ${wanted}")
endif()

# The installed programs run: without operands they show their usage.
foreach(path IN LISTS installed)
  if(path MATCHES "(^|/)(log2img|img2log)$")
    set(program ${CMAKE_MATCH_2})
    execute_process(COMMAND ${RUNNER} ${PREFIX}/${path}
      RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT status EQUAL 1 OR NOT err MATCHES "Usage:${program} ")
      message(SEND_ERROR "${path} without operands: status ${status}, stderr:\n${err}")
    endif()
  endif()
endforeach()
execute_process(
  COMMAND ${CMAKE_COMMAND} -DMANIFEST=${BUILD_DIR}/install_manifest_${COMPONENT}.txt
          -DDOC_DIR=${DOC_DIR} -DDATA_DIR=${DATA_DIR} -P ${UNINSTALL_SCRIPT}
  RESULT_VARIABLE status
  OUTPUT_VARIABLE out
  ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "uninstall failed with status ${status}:\n${out}${err}")
endif()
file(GLOB_RECURSE left LIST_DIRECTORIES false RELATIVE ${PREFIX} ${PREFIX}/*)
if(left OR IS_DIRECTORY ${PREFIX}/${DOC_DIR} OR IS_DIRECTORY ${PREFIX}/${DATA_DIR})
  message(FATAL_ERROR "left after uninstalling: ${left} ${DOC_DIR} ${DATA_DIR}")
endif()
file(REMOVE_RECURSE ${PREFIX})

# Installs the component savtools of BUILD_DIR under PREFIX and checks that
# the paths of EXPECTED (relative to PREFIX) are there and no other file,
# and that the installed programs run; then uninstalls by the install's
# manifest (cmake/uninstall.cmake, as the target uninstall does) and checks
# that no file is left.
# RUNNER, if given, is the command that runs the installed programs
# (qemu-user, for a cross build).
file(REMOVE_RECURSE ${PREFIX})

function(run_checked what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${what} failed with status ${status}:\n${out}${err}")
  endif()
endfunction()

# Installed as a packager does: the component only.
run_checked("cmake --install"
  ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX} --component savtools)
file(GLOB_RECURSE installed LIST_DIRECTORIES false RELATIVE ${PREFIX} ${PREFIX}/*)
list(SORT installed)
set(wanted ${EXPECTED})
list(SORT wanted)
if(NOT installed STREQUAL wanted)
  message(FATAL_ERROR "installed:\n  ${installed}\nexpected:\n  ${wanted}")
endif()

# Each program shows its usage when run without operands: status 1, or for
# savinfo 2, as diff's trouble, with a space after the colon of its usage.
foreach(path IN LISTS installed)
  if(path MATCHES "^bin/(.*)$")
    set(program ${CMAKE_MATCH_1})
    execute_process(COMMAND ${RUNNER} ${PREFIX}/${path}
      RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
    set(usage_status 1)
    if(program STREQUAL "savinfo")
      set(usage_status 2)
    endif()
    if(NOT status EQUAL usage_status OR NOT err MATCHES "Usage: ?${program} ")
      message(SEND_ERROR "${path} without operands: status ${status}, stderr:\n${err}")
    endif()
  endif()
endforeach()

run_checked("uninstall" ${CMAKE_COMMAND}
  -DMANIFEST=${BUILD_DIR}/install_manifest_savtools.txt -P ${CMAKE_CURRENT_LIST_DIR}/../../cmake/uninstall.cmake)
file(GLOB_RECURSE left LIST_DIRECTORIES false RELATIVE ${PREFIX} ${PREFIX}/*)
if(left)
  message(FATAL_ERROR "left after the uninstall: ${left}")
endif()
file(REMOVE_RECURSE ${PREFIX})

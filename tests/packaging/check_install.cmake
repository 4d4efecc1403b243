# Installs COMPONENT of BUILD_DIR under PREFIX and checks that the paths of
# EXPECTED (relative to PREFIX) are there, and no other file, and that the
# installed programs run; then uninstalls by the manifest (UNINSTALL_SCRIPT)
# and checks that nothing the install made is left, not even a folder,
# while what was there before stays.  Each case starts from its own PREFIX.
# RUNNER, if given, is the command that runs the installed programs
# (qemu-user, for a cross build).
file(REMOVE_RECURSE ${PREFIX})
set(manifest ${BUILD_DIR}/install_manifest_${COMPONENT}.txt)
set(created_dirs ${BUILD_DIR}/install_created_dirs_${COMPONENT}.txt)

function(run_checked what)
  execute_process(COMMAND ${ARGN}
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${what} failed with status ${status}:\n${out}${err}")
  endif()
endfunction()

function(install_into prefix)
  run_checked("cmake --install"
    ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix} --component ${COMPONENT})
endfunction()

function(uninstall)
  run_checked("uninstall" ${CMAKE_COMMAND} -DMANIFEST=${manifest}
    -DCREATED_DIRS=${created_dirs} -P ${UNINSTALL_SCRIPT})
endfunction()

# Every path under the prefix, folders included, sorted.
function(paths_under prefix out)
  file(GLOB_RECURSE paths LIST_DIRECTORIES true RELATIVE ${prefix} ${prefix}/*)
  list(SORT paths)
  set(${out} "${paths}" PARENT_SCOPE)
endfunction()

# The files in place, and the programs among them show their usage when run
# without operands.
function(check_installed prefix)
  file(GLOB_RECURSE installed LIST_DIRECTORIES false RELATIVE ${prefix} ${prefix}/*)
  list(SORT installed)
  set(wanted ${EXPECTED})
  list(SORT wanted)
  if(NOT installed STREQUAL wanted)
    message(FATAL_ERROR "installed:\n  ${installed}\nexpected:\n  ${wanted}")
  endif()
  foreach(path IN LISTS installed)
    if(path MATCHES "(^|/)(log2img|img2log|savinfo|diff2log)$")
      set(program ${CMAKE_MATCH_2})
      # savinfo's usage is trouble, status 2, as diff's; its usage line and
      # diff2log's have a space after the colon.
      set(usage_status 1)
      if(program STREQUAL "savinfo")
        set(usage_status 2)
      endif()
      execute_process(COMMAND ${RUNNER} ${prefix}/${path}
        RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
      if(NOT status EQUAL usage_status OR NOT err MATCHES "Usage: ?${program} ")
        message(SEND_ERROR "${path} without operands: status ${status}, stderr:\n${err}")
      endif()
    endif()
  endforeach()
endfunction()

# Uninstalls, and fails where anything is left of the prefix.
function(uninstall_leaving_nothing prefix what)
  uninstall()
  if(EXISTS ${prefix})
    paths_under(${prefix} left)
    message(FATAL_ERROR "left after ${what}: ${prefix} ${left}")
  endif()
endfunction()

# A prefix that does not exist yet: the install makes it, and the
# uninstall takes it away again, even after a second install.
set(fresh ${PREFIX}/fresh)
install_into(${fresh})
check_installed(${fresh})
uninstall_leaving_nothing(${fresh} "uninstalling from a fresh prefix")
install_into(${fresh})
install_into(${fresh})
uninstall_leaving_nothing(${fresh} "installing twice and uninstalling")

# The record of an install that has been undone says nothing about what
# comes after it: a bin made by the user then (as for ~/.local/bin) stays,
# and so does the prefix that holds it, through an uninstall run again, the
# next install and its uninstall, and an install whose files were removed
# by hand rather than by the uninstall.
function(check_user_bin_stays prefix what)
  paths_under(${prefix} left)
  if(NOT IS_DIRECTORY ${prefix} OR NOT left STREQUAL "bin")
    message(FATAL_ERROR "left after ${what} in a prefix whose bin the user made: "
      "${prefix} ${left}")
  endif()
endfunction()
install_into(${fresh})
uninstall()
file(MAKE_DIRECTORY ${fresh}/bin)
uninstall()
check_user_bin_stays(${fresh} "uninstalling again")
install_into(${fresh})
uninstall()
check_user_bin_stays(${fresh} "installing again and uninstalling")
file(REMOVE_RECURSE ${fresh})
install_into(${fresh})
file(REMOVE_RECURSE ${fresh})
file(MAKE_DIRECTORY ${fresh}/bin)
install_into(${fresh})
uninstall()
check_user_bin_stays(${fresh} "removing an install by hand, installing and uninstalling")

# A prefix whose bin folder is shared with another program: that stays,
# and everything else goes.
set(shared ${PREFIX}/shared)
file(WRITE ${shared}/bin/other "another program\n")
install_into(${shared})
uninstall()
paths_under(${shared} left)
if(NOT left STREQUAL "bin;bin/other")
  message(FATAL_ERROR "left after uninstalling beside another program: ${left}")
endif()

file(REMOVE_RECURSE ${PREFIX})

# Undoing `cmake --install`, in two halves that share what they know:
#
# - Included by the install before it puts any file in place
#   (install-rules.cmake), savtools_record_created_dirs records the
#   folders the install is about to create.
# - Run as a script by the target uninstall, it removes the files that the
#   install's manifest MANIFEST lists, then the folders that CREATED_DIRS
#   records as made by the install, once they are empty.  Folders that
#   were there before, such as a bin shared with other programs, stay.
#   The record of folders goes with the install it describes: a folder
#   made after this uninstall is not the install's, whatever its name.
#     cmake -DMANIFEST=build/release/install_manifest.txt
#           -DCREATED_DIRS=build/release/install_created_dirs.txt -P uninstall.cmake

# A path as it is recorded: normalized, with no slash at the end.
function(savtools_normal_path out path)
  cmake_path(SET path NORMALIZE "${path}")
  string(REGEX REPLACE "(.)/$" "\\1" path "${path}")
  set(${out} "${path}" PARENT_SCOPE)
endfunction()

# The files that MANIFEST lists and that are still there.
function(savtools_files_in_place out manifest)
  set(files)
  if(EXISTS "${manifest}")
    file(STRINGS "${manifest}" listed)
    foreach(path IN LISTS listed)
      if(EXISTS "${path}" OR IS_SYMLINK "${path}")
        list(APPEND files "${path}")
      endif()
    endforeach()
  endif()
  set(${out} "${files}" PARENT_SCOPE)
endfunction()

# Whether folder DIR holds, at any depth, one of FILES.
function(savtools_holds_any out dir files)
  foreach(path IN LISTS files)
    cmake_path(IS_PREFIX dir "${path}" NORMALIZE inside)
    if(inside)
      set(${out} TRUE PARENT_SCOPE)
      return()
    endif()
  endforeach()
  set(${out} FALSE PARENT_SCOPE)
endfunction()

# Writes to a record in BUILD_DIR, named like the install manifest
# (install_created_dirs.txt, or install_created_dirs_<component>.txt), the
# folders that are about to be created.  DIRS are the folders the files go
# in, relative to the prefix (or absolute): each one missing is recorded,
# and so is each missing folder above it.
#
# Installing again over an install that is still in place must not make
# its folders look as if they had been there before, so a folder that the
# earlier install into this prefix recorded stays recorded, but only while
# it still holds a file of that install (its manifest, which cmake writes
# at the end of an install, still names them here).  A folder the user
# made after that install was undone holds none, and is the user's.
function(savtools_record_created_dirs build_dir dirs)
  if(CMAKE_INSTALL_COMPONENT)
    set(suffix "_${CMAKE_INSTALL_COMPONENT}")
  else()
    set(suffix "")
  endif()
  set(record "${build_dir}/install_created_dirs${suffix}.txt")
  savtools_normal_path(root "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")

  set(created)
  if(EXISTS "${record}")
    savtools_files_in_place(in_place "${build_dir}/install_manifest${suffix}.txt")
    file(STRINGS "${record}" earlier)
    foreach(dir IN LISTS earlier)
      cmake_path(IS_PREFIX root "${dir}" NORMALIZE in_prefix)
      if(in_prefix AND IS_DIRECTORY "${dir}")
        savtools_holds_any(holds "${dir}" "${in_place}")
        if(holds)
          list(APPEND created "${dir}")
        endif()
      endif()
    endforeach()
  endif()

  foreach(dir IN LISTS dirs)
    if(IS_ABSOLUTE "${dir}")
      savtools_normal_path(path "$ENV{DESTDIR}${dir}")
    else()
      savtools_normal_path(path "${root}/${dir}")
    endif()
    while(NOT IS_DIRECTORY "${path}")
      list(APPEND created "${path}")
      cmake_path(GET path PARENT_PATH path)
    endwhile()
  endforeach()

  list(REMOVE_DUPLICATES created)
  list(JOIN created "\n" lines)
  file(WRITE "${record}" "${lines}")
endfunction()

if(NOT CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  return()
endif()

# The uninstall.
if(NOT EXISTS "${MANIFEST}")
  message(FATAL_ERROR "Nothing to uninstall: ${MANIFEST} is missing (it is written by cmake --install)")
endif()

file(STRINGS "${MANIFEST}" installed)
foreach(path IN LISTS installed)
  if(EXISTS "${path}" OR IS_SYMLINK "${path}")
    message(STATUS "Removing ${path}")
    file(REMOVE "${path}")
    if(EXISTS "${path}" OR IS_SYMLINK "${path}")
      message(FATAL_ERROR "Cannot remove ${path}")
    endif()
  endif()
endforeach()

set(created)
if(EXISTS "${CREATED_DIRS}")
  file(STRINGS "${CREATED_DIRS}" created)
endif()
# A folder's own folders sort after it, so in reverse order each comes
# before the folder that holds it.
list(SORT created)
list(REVERSE created)
foreach(dir IN LISTS created)
  file(GLOB left "${dir}/*" "${dir}/.*")
  if(IS_DIRECTORY "${dir}" AND NOT left)
    message(STATUS "Removing ${dir}")
    file(REMOVE_RECURSE "${dir}")
  elseif(IS_DIRECTORY "${dir}")
    message(STATUS "Keeping ${dir}: it holds other files")
  endif()
endforeach()

if(EXISTS "${CREATED_DIRS}")
  file(REMOVE "${CREATED_DIRS}")
  if(EXISTS "${CREATED_DIRS}")
    message(FATAL_ERROR "Cannot remove ${CREATED_DIRS}")
  endif()
endif()

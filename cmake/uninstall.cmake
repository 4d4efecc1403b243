# Removes what `cmake --install` put in place: the files that its manifest
# MANIFEST lists, then the folders that CREATED_DIRS lists as made by the
# install (see record-created-dirs.cmake), once they are empty.  Folders
# that were there before, such as a bin shared with other programs, stay.
# The record of folders goes with the install it describes: a folder made
# after this uninstall is not the install's, whatever its name.
#   cmake -DMANIFEST=build/release/install_manifest.txt
#         -DCREATED_DIRS=build/release/install_created_dirs.txt -P uninstall.cmake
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

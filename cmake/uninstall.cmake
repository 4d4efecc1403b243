# Removes what `cmake --install` put in place, as its manifest MANIFEST
# lists it, and then the doc dir DOC_DIR (share/doc/savtools) and the data
# dir DATA_DIR (share/savtools, optional), which hold only this project's
# files, once they are empty.  Directories that other
# software shares, such as bin and share/man/man1, stay.
#   cmake -DMANIFEST=build/release/install_manifest.txt -DDOC_DIR=share/doc/savtools \
#         -DDATA_DIR=share/savtools -P uninstall.cmake
if(NOT EXISTS "${MANIFEST}")
  message(FATAL_ERROR "Nothing to uninstall: ${MANIFEST} is missing (it is written by cmake --install)")
endif()

file(STRINGS "${MANIFEST}" installed)
set(doc_dirs)
foreach(path IN LISTS installed)
  if(EXISTS "${path}" OR IS_SYMLINK "${path}")
    message(STATUS "Removing ${path}")
    file(REMOVE "${path}")
    if(EXISTS "${path}" OR IS_SYMLINK "${path}")
      message(FATAL_ERROR "Cannot remove ${path}")
    endif()
  endif()
  get_filename_component(dir "${path}" DIRECTORY)
  foreach(own_dir IN ITEMS ${DOC_DIR} ${DATA_DIR})
    if(dir MATCHES "/${own_dir}$")
      list(APPEND doc_dirs "${dir}")
    endif()
  endforeach()
endforeach()

list(REMOVE_DUPLICATES doc_dirs)
foreach(dir IN LISTS doc_dirs)
  file(GLOB left "${dir}/*" "${dir}/.*")
  if(IS_DIRECTORY "${dir}" AND NOT left)
    message(STATUS "Removing ${dir}")
    file(REMOVE_RECURSE "${dir}")
  endif()
endforeach()

# Run by `cmake --install` before it puts any file in place (see
# install-rules.cmake), so that uninstall.cmake can remove the folders the
# install creates, and only those.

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

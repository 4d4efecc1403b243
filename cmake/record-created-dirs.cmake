# Run by `cmake --install` before it puts any file in place (see
# install-rules.cmake), so that uninstall.cmake can remove the folders the
# install creates, and only those.

# A path as it is recorded: normalized, with no slash at the end.
function(savtools_normal_path out path)
  cmake_path(SET path NORMALIZE "${path}")
  string(REGEX REPLACE "(.)/$" "\\1" path "${path}")
  set(${out} "${path}" PARENT_SCOPE)
endfunction()

# Writes to a record in BUILD_DIR, named like the install manifest
# (install_created_dirs.txt, or install_created_dirs_<component>.txt), the
# folders that are about to be created.  DIRS are the folders the files go
# in, relative to the prefix (or absolute): each one missing is recorded,
# and so is each missing folder above it.  A folder that an earlier install
# into this prefix recorded stays recorded while it exists, so that
# installing again does not make those folders look as if they had been
# there before.
function(savtools_record_created_dirs build_dir dirs)
  if(CMAKE_INSTALL_COMPONENT)
    set(record "${build_dir}/install_created_dirs_${CMAKE_INSTALL_COMPONENT}.txt")
  else()
    set(record "${build_dir}/install_created_dirs.txt")
  endif()
  savtools_normal_path(root "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")

  set(created)
  if(EXISTS "${record}")
    file(STRINGS "${record}" earlier)
    foreach(dir IN LISTS earlier)
      cmake_path(IS_PREFIX root "${dir}" NORMALIZE in_prefix)
      if(in_prefix AND IS_DIRECTORY "${dir}")
        list(APPEND created "${dir}")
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

# CPack runs this after making each package (CPACK_POST_BUILD_SCRIPTS) and
# packs it again in one fixed form, since CPack's own packages depend on
# more than the sources: a .tar.gz or .zip lists its files in the order the
# file system gives them, with the builder's owner, and a .zip has local
# times; a .deb has the builder's umask in its modes, and its Installed-Size
# counts the sizes of directories, which differ between file systems.  Here
# every package gets names sorted, owner root, modes u=rwX,go=rX and every
# time SOURCE_DATE_EPOCH, in UTC.  It needs GNU tar, gzip, zip and dpkg-deb.
set(epoch "$ENV{SOURCE_DATE_EPOCH}")
if(NOT epoch MATCHES "^[0-9]+$")
  message(WARNING "SOURCE_DATE_EPOCH is not set: the ${CPACK_GENERATOR} package is not reproducible")
  return()
endif()

# Runs a command (or a pipe: ... COMMAND ...) in `parent`, with the
# execute_process options in `options`; a failure ends packaging.
function(run)
  execute_process(COMMAND ${ARGN} WORKING_DIRECTORY "${parent}" ${options}
    COMMAND_ERROR_IS_FATAL ANY)
endfunction()

# Fixes the modes and times of the tree `top` in `parent`, and sets
# `entries` to its paths (relative to `parent`), sorted, `top` first.
macro(fix_tree)
  file(GLOB_RECURSE entries LIST_DIRECTORIES true RELATIVE "${parent}" "${parent}/${top}/*")
  list(APPEND entries "${top}")
  list(SORT entries)
  run(chmod -R u=rwX,go=rX "${top}")
  run(touch -h -d "@${epoch}" ${entries})
endmacro()

foreach(package IN LISTS CPACK_PACKAGE_FILES)
  set(options "")
  if(package MATCHES "\\.deb$")
    # Taken apart and built again by dpkg-deb, which sorts the names and,
    # given SOURCE_DATE_EPOCH, uses it for every time it writes.
    # Installed-Size as dpkg-gencontrol counts it: each file's size in
    # whole KiB, rounded up, and 1 KiB for anything else.
    get_filename_component(parent "${package}" DIRECTORY)
    set(top deb-root)
    file(REMOVE_RECURSE "${parent}/${top}")
    run(dpkg-deb --extract "${package}" "${top}")
    fix_tree()
    set(kib 0)
    foreach(entry IN LISTS entries)
      if(IS_DIRECTORY "${parent}/${entry}" OR IS_SYMLINK "${parent}/${entry}")
        math(EXPR kib "${kib} + 1")
      else()
        file(SIZE "${parent}/${entry}" bytes)
        math(EXPR kib "${kib} + (${bytes} + 1023) / 1024")
      endif()
    endforeach()
    run(dpkg-deb --control "${package}" "${top}/DEBIAN")
    file(READ "${parent}/${top}/DEBIAN/control" control)
    string(REGEX REPLACE "\nInstalled-Size: [0-9]+\n" "\nInstalled-Size: ${kib}\n" control "${control}")
    file(WRITE "${parent}/${top}/DEBIAN/control" "${control}")
    run(chmod -R u=rwX,go=rX "${top}/DEBIAN")
    file(REMOVE "${package}")
    set(options OUTPUT_QUIET)
    run(dpkg-deb --root-owner-group -Zgzip --build "${top}" "${package}")
    file(REMOVE_RECURSE "${parent}/${top}")
  elseif(package MATCHES "\\.(tar\\.gz|zip)$")
    # Packed again from the staged files, in the order of a list.
    get_filename_component(parent "${CPACK_TEMPORARY_DIRECTORY}" DIRECTORY)
    get_filename_component(top "${CPACK_TEMPORARY_DIRECTORY}" NAME)
    fix_tree()
    set(list_file "${parent}/${top}.entries")
    list(JOIN entries "\n" listing)
    file(WRITE "${list_file}" "${listing}\n")
    file(REMOVE "${package}")
    if(package MATCHES "\\.tar\\.gz$")
      set(options INPUT_FILE "${list_file}" OUTPUT_FILE "${package}")
      run(tar --create --format=gnu --no-recursion --files-from=- --owner=root:0 --group=root:0
            --mtime=@${epoch} --file=- COMMAND gzip -9 -n)
    else()
      # -X leaves out the owner and the extra time fields; the time kept
      # is in UTC.
      set(options INPUT_FILE "${list_file}")
      run(${CMAKE_COMMAND} -E env TZ=UTC0 zip -X -q -9 "${package}" -@)
    endif()
    file(REMOVE "${list_file}")
  else()
    message(FATAL_ERROR "no fixed form for ${package}")
  endif()
endforeach()

# Removes each file that MANIFEST, the manifest of `cmake --install`, lists.
# The folders they were in stay, as a user's or another program's may.
#   cmake -DMANIFEST=build/release/install_manifest.txt -P uninstall.cmake
if(NOT EXISTS "${MANIFEST}")
  message(FATAL_ERROR "Nothing to uninstall: ${MANIFEST} is missing (cmake --install writes it)")
endif()
file(STRINGS "${MANIFEST}" installed)
foreach(path IN LISTS installed)
  message(STATUS "Removing ${path}")
  file(REMOVE "${path}")
  if(EXISTS "${path}" OR IS_SYMLINK "${path}")
    message(FATAL_ERROR "Cannot remove ${path}")
  endif()
endforeach()

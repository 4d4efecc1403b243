# The release that the top entry of packaging/debian/changelog describes.
# Its version must be the project's, or configuring stops: the packages
# would carry the changelog of another release.  Its date dates the manual
# pages: this sets SAVTOOLS_RELEASE_MONTH ("December 2026").
function(savtools_read_changelog changelog)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${changelog})
  # An entry's first line names the package; its last begins with " -- ".
  file(STRINGS ${changelog} lines REGEX "^[a-z]|^ -- ")
  list(GET lines 0 heading)
  list(GET lines 1 trailer)
  if(NOT heading MATCHES "^${PROJECT_NAME} \\(([^)]+)\\) ")
    message(FATAL_ERROR "${changelog} does not begin with an entry for ${PROJECT_NAME}")
  endif()
  if(NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
    message(FATAL_ERROR "The top entry of ${changelog} is for version ${CMAKE_MATCH_1}, "
      "the project's is ${PROJECT_VERSION} (CMakeLists.txt): add an entry for it")
  endif()
  # The date, as in "Sat, 12 Dec 2026 12:00:00 +0000".
  if(NOT trailer MATCHES ">  [A-Z][a-z][a-z], [0-9]+ ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) ")
    message(FATAL_ERROR "${changelog}: no date in the top entry's last line: ${trailer}")
  endif()
  set(abbreviation ${CMAKE_MATCH_1})
  set(year ${CMAKE_MATCH_2})
  foreach(month IN ITEMS January February March April May June July August September
                         October November December)
    string(SUBSTRING ${month} 0 3 start)
    if(start STREQUAL abbreviation)
      set(SAVTOOLS_RELEASE_MONTH "${month} ${year}" PARENT_SCOPE)
      return()
    endif()
  endforeach()
  message(FATAL_ERROR "${changelog}: no month in the top entry's date: ${trailer}")
endfunction()

savtools_read_changelog(${PROJECT_SOURCE_DIR}/packaging/debian/changelog)

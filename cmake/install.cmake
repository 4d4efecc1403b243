# What `cmake --install` puts where (GNU install dirs): the programs in
# bin, their manual pages in man1, README.md and LICENSE in the doc dir,
# the web page in share/savtools.  On Windows the programs, the page,
# README.md and LICENSE stand side by side at the top, as people unpacking
# a .zip expect, with the Windows guide in docs/ where the README's link
# finds it.  All of it is the component savtools, and only that is
# packaged, so install rules that a dependency brings stay out.
include(GNUInstallDirs)
if(WIN32)
  set(bin_dir .)
  set(doc_dir .)
  set(page_dir .)
  install(FILES docs/windows.md DESTINATION docs COMPONENT savtools)
else()
  set(bin_dir ${CMAKE_INSTALL_BINDIR})
  set(doc_dir ${CMAKE_INSTALL_DOCDIR})
  set(page_dir ${CMAKE_INSTALL_DATADIR}/savtools)
endif()
install(TARGETS ${savtools_programs} RUNTIME DESTINATION ${bin_dir} COMPONENT savtools)
install(FILES LICENSE README.md DESTINATION ${doc_dir} COMPONENT savtools)
if(SAVTOOLS_PAGE_DIR)
  install(FILES ${SAVTOOLS_PAGE_DIR}/savtools.html DESTINATION ${page_dir} COMPONENT savtools)
endif()

# The release is the top entry of packaging/debian/changelog.  Configuring
# stops where its version is not the project's (the packages would carry
# another release's changelog); its month dates the manual pages.
set(changelog ${PROJECT_SOURCE_DIR}/packaging/debian/changelog)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${changelog})
file(STRINGS ${changelog} entry REGEX "^[a-z]|^ -- " LIMIT_COUNT 2)
if(NOT entry MATCHES "^${PROJECT_NAME} \\(([^)]+)\\) .*;.*>  [A-Z][a-z][a-z], [0-9]+ ([A-Z][a-z][a-z]) ([0-9]+) ")
  message(FATAL_ERROR "${changelog} does not begin with an entry for ${PROJECT_NAME}, dated")
elseif(NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "The top entry of ${changelog} is for version ${CMAKE_MATCH_1}, "
    "the project's is ${PROJECT_VERSION} (CMakeLists.txt): add an entry for it")
endif()
set(months January February March April May June July August September October November December)
string(FIND "JanFebMarAprMayJunJulAugSepOctNovDec" "${CMAKE_MATCH_2}" at)
math(EXPR at "${at} / 3")
list(GET months ${at} SAVTOOLS_RELEASE_MONTH)
string(APPEND SAVTOOLS_RELEASE_MONTH " ${CMAKE_MATCH_3}")

# The manual pages as installed: man/*.1 with the release's month and
# version in the header, where each page must ask for them; compressed
# (without a name or a time in gzip's header) where gzip is found.
find_program(SAVTOOLS_GZIP gzip)
foreach(program IN LISTS savtools_programs)
  set(source ${PROJECT_SOURCE_DIR}/man/${program}.1)
  file(STRINGS ${source} header REGEX "^\\.TH ")
  if(NOT header MATCHES " \"@SAVTOOLS_RELEASE_MONTH@\" \"savtools @PROJECT_VERSION@\" ")
    message(FATAL_ERROR "${source}: the .TH line names the release as "
      "\"@SAVTOOLS_RELEASE_MONTH@\" \"savtools @PROJECT_VERSION@\", not: ${header}")
  endif()
  set(page ${PROJECT_BINARY_DIR}/man/${program}.1)
  configure_file(${source} ${page} @ONLY)
  if(SAVTOOLS_GZIP)
    add_custom_command(OUTPUT ${page}.gz COMMAND ${SAVTOOLS_GZIP} -9 -n -c ${page} > ${page}.gz
      DEPENDS ${page} VERBATIM)
    string(APPEND page .gz)
  endif()
  list(APPEND savtools_man_pages ${page})
endforeach()
add_custom_target(savtools_man_pages ALL DEPENDS ${savtools_man_pages})
if(NOT WIN32)
  install(FILES ${savtools_man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT savtools)
endif()

# `cmake --build build/release --target uninstall` removes the files that
# the last `cmake --install build/release` put in place.
add_custom_target(uninstall COMMAND ${CMAKE_COMMAND}
  -DMANIFEST=${PROJECT_BINARY_DIR}/install_manifest.txt -P ${CMAKE_CURRENT_LIST_DIR}/uninstall.cmake)

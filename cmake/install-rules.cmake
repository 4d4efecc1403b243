# What `cmake --install` puts where: the four programs in bin, their manual
# pages in man1, README.md and LICENSE in the doc dir, the web page in
# share/savtools (GNU install dirs).  Everything
# goes in the component SAVTOOLS_INSTALL_COMPONENT, and only that component
# is packaged, so install rules that a dependency brings along (a test
# framework, say) stay out of the packages.
#
# On Windows there are no manual pages, and the programs, README.md and
# LICENSE stand side by side at the top, as people unpacking a .zip expect,
# with the Windows guide in docs/.
include(GNUInstallDirs)

set(SAVTOOLS_INSTALL_COMPONENT savtools)

if(WIN32)
  set(savtools_bin_dir .)
  set(savtools_doc_dir .)
  set(savtools_page_dir .)
else()
  set(savtools_bin_dir ${CMAKE_INSTALL_BINDIR})
  set(savtools_doc_dir ${CMAKE_INSTALL_DOCDIR})
  set(savtools_man_dir ${CMAKE_INSTALL_MANDIR}/man1)
  set(savtools_page_dir ${CMAKE_INSTALL_DATADIR}/savtools)
endif()

# Every folder a file goes in.  Before the first file is put in place, the
# install records which of them (and of the folders above them) it is
# about to create, for the uninstall to remove; a folder left out here is
# left behind by the uninstall.
set(savtools_install_dirs ${savtools_bin_dir} ${savtools_doc_dir} ${savtools_man_dir})
if(WIN32)
  list(APPEND savtools_install_dirs docs)
endif()
if(SAVTOOLS_WEB_PAGE_DIR)
  list(APPEND savtools_install_dirs ${savtools_page_dir})
endif()
install(CODE "
  include(\"${CMAKE_CURRENT_LIST_DIR}/uninstall.cmake\")
  savtools_record_created_dirs(\"${PROJECT_BINARY_DIR}\" \"${savtools_install_dirs}\")"
  COMPONENT ${SAVTOOLS_INSTALL_COMPONENT})

install(TARGETS log2img img2log savinfo diff2log
  RUNTIME DESTINATION ${savtools_bin_dir}
  COMPONENT ${SAVTOOLS_INSTALL_COMPONENT})

# The manual pages as installed: man/*.1 with the release's month and
# version in the header (release.cmake), where each page must ask for them.
include(${CMAKE_CURRENT_LIST_DIR}/release.cmake)
set(savtools_man_pages)
foreach(program IN ITEMS log2img img2log savinfo diff2log)
  set(source ${PROJECT_SOURCE_DIR}/man/${program}.1)
  file(STRINGS ${source} header REGEX "^\\.TH ")
  if(NOT header MATCHES " \"@SAVTOOLS_RELEASE_MONTH@\" \"savtools @PROJECT_VERSION@\" ")
    message(FATAL_ERROR "${source}: the .TH line names the release as "
      "\"@SAVTOOLS_RELEASE_MONTH@\" \"savtools @PROJECT_VERSION@\", not: ${header}")
  endif()
  set(page ${PROJECT_BINARY_DIR}/man/${program}.1)
  configure_file(${source} ${page} @ONLY)
  list(APPEND savtools_man_pages ${page})
endforeach()

# Manual pages are installed gzip-compressed when gzip is there (as Debian
# packages have them), as they are otherwise; man(1) reads either.
find_program(SAVTOOLS_GZIP gzip)
mark_as_advanced(SAVTOOLS_GZIP)
set(savtools_man_files)
if(SAVTOOLS_GZIP)
  foreach(page IN LISTS savtools_man_pages)
    get_filename_component(page_name ${page} NAME)
    set(compressed ${PROJECT_BINARY_DIR}/man/${page_name}.gz)
    # -n leaves the name and time out of the header: the same page always
    # gives the same bytes.
    add_custom_command(OUTPUT ${compressed}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/man
      COMMAND ${SAVTOOLS_GZIP} -9 -n -c ${page} > ${compressed}
      DEPENDS ${page}
      COMMENT "Compressing manual page ${page_name}"
      VERBATIM)
    list(APPEND savtools_man_files ${compressed})
  endforeach()
  add_custom_target(savtools_man_pages ALL DEPENDS ${savtools_man_files})
else()
  set(savtools_man_files ${savtools_man_pages})
endif()
if(NOT WIN32)
  install(FILES ${savtools_man_files}
    DESTINATION ${savtools_man_dir}
    COMPONENT ${SAVTOOLS_INSTALL_COMPONENT})
endif()

install(FILES ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/README.md
  DESTINATION ${savtools_doc_dir}
  COMPONENT ${SAVTOOLS_INSTALL_COMPONENT})
# The README sends Windows users to docs/windows.md: the .zip holds it
# where that link finds it.
if(WIN32)
  install(FILES ${PROJECT_SOURCE_DIR}/docs/windows.md
    DESTINATION docs
    COMPONENT ${SAVTOOLS_INSTALL_COMPONENT})
endif()

# The single-file web page (web-page.cmake), where it is built: opened
# in any browser, it runs both conversions.  Beside the programs on
# Windows; with the package's data elsewhere.
if(SAVTOOLS_WEB_PAGE_DIR)
  install(FILES ${SAVTOOLS_WEB_PAGE_DIR}/savtools.html
    DESTINATION ${savtools_page_dir}
    COMPONENT ${SAVTOOLS_INSTALL_COMPONENT})
endif()

# `cmake --build build/release --target uninstall` undoes the last
# `cmake --install build/release`, with the folders it created.
if(PROJECT_IS_TOP_LEVEL)
  add_custom_target(uninstall
    COMMAND ${CMAKE_COMMAND}
      -DMANIFEST=${PROJECT_BINARY_DIR}/install_manifest.txt
      -DCREATED_DIRS=${PROJECT_BINARY_DIR}/install_created_dirs.txt
      -P ${CMAKE_CURRENT_LIST_DIR}/uninstall.cmake
    COMMENT "Removing what cmake --install put in place"
    VERBATIM)
  include(${CMAKE_CURRENT_LIST_DIR}/packaging.cmake)
endif()

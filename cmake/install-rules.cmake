# What `cmake --install` puts where: both programs in bin, their manual
# pages in man1, README.md and LICENSE in the doc dir, the web page in
# share/savtools (GNU install dirs).  Everything
# goes in the component SAVTOOLS_INSTALL_COMPONENT, and only that component
# is packaged, so install rules that a dependency brings along (a test
# framework, say) stay out of the packages.
#
# On Windows there are no manual pages, and the programs, README.md and
# LICENSE stand side by side at the top, as people unpacking a .zip expect.
include(GNUInstallDirs)

set(SAVTOOLS_INSTALL_COMPONENT savtools)

if(WIN32)
  set(savtools_bin_dir .)
  set(savtools_doc_dir .)
else()
  set(savtools_bin_dir ${CMAKE_INSTALL_BINDIR})
  set(savtools_doc_dir ${CMAKE_INSTALL_DOCDIR})
endif()

install(TARGETS log2img img2log
  RUNTIME DESTINATION ${savtools_bin_dir}
  COMPONENT ${SAVTOOLS_INSTALL_COMPONENT})

# Manual pages are installed gzip-compressed when gzip is there (as Debian
# packages have them), as they are otherwise; man(1) reads either.
set(savtools_man_sources
  ${PROJECT_SOURCE_DIR}/man/log2img.1
  ${PROJECT_SOURCE_DIR}/man/img2log.1)
find_program(SAVTOOLS_GZIP gzip)
mark_as_advanced(SAVTOOLS_GZIP)
set(savtools_man_files)
if(SAVTOOLS_GZIP)
  foreach(page IN LISTS savtools_man_sources)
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
  set(savtools_man_files ${savtools_man_sources})
endif()
if(NOT WIN32)
  install(FILES ${savtools_man_files}
    DESTINATION ${CMAKE_INSTALL_MANDIR}/man1
    COMPONENT ${SAVTOOLS_INSTALL_COMPONENT})
endif()

install(FILES ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/README.md
  DESTINATION ${savtools_doc_dir}
  COMPONENT ${SAVTOOLS_INSTALL_COMPONENT})

# The single-file web page (web-page.cmake), where it is built: opened
# in any browser, it runs both conversions.  Beside the programs on
# Windows; with the package's data elsewhere.
if(SAVTOOLS_WEB_PAGE_DIR)
  if(WIN32)
    set(savtools_page_dir .)
  else()
    set(savtools_page_dir ${CMAKE_INSTALL_DATADIR}/savtools)
  endif()
  install(FILES ${SAVTOOLS_WEB_PAGE_DIR}/savtools.html
    DESTINATION ${savtools_page_dir}
    COMPONENT ${SAVTOOLS_INSTALL_COMPONENT})
endif()

# `cmake --build build/release --target uninstall` undoes the last
# `cmake --install build/release`, doc dir and all.
if(PROJECT_IS_TOP_LEVEL)
  add_custom_target(uninstall
    COMMAND ${CMAKE_COMMAND}
      -DMANIFEST=${PROJECT_BINARY_DIR}/install_manifest.txt
      -DDOC_DIR=${CMAKE_INSTALL_DOCDIR}
      -DDATA_DIR=${CMAKE_INSTALL_DATADIR}/savtools
      -P ${CMAKE_CURRENT_LIST_DIR}/uninstall.cmake
    COMMENT "Removing what cmake --install put in place"
    VERBATIM)
  include(${CMAKE_CURRENT_LIST_DIR}/packaging.cmake)
endif()

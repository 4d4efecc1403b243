# Brings the web preset's build of the page up to date, for a build that
# tests or installs the page (web-page.cmake).  Builds of several presets
# may ask at once: they take turns, as they share that one build.
#   cmake -DSOURCE_DIR=<top of the sources> -DJOBS=<n> -P build-web-page.cmake
set(build_dir ${SOURCE_DIR}/build/web)
file(MAKE_DIRECTORY ${build_dir})
file(LOCK ${build_dir} DIRECTORY GUARD PROCESS TIMEOUT 1800)

# Configured each time (a fraction of a second), and heard from only
# when that fails.
execute_process(COMMAND ${CMAKE_COMMAND} --preset web
  WORKING_DIRECTORY ${SOURCE_DIR}
  OUTPUT_VARIABLE said
  ERROR_VARIABLE said
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${said}Configuring the web page's build (cmake --preset web) failed")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build --preset web --parallel ${JOBS}
  WORKING_DIRECTORY ${SOURCE_DIR}
  COMMAND_ERROR_IS_FATAL ANY)

# A copy of the sources with no build folder yet, configured with the web
# page insisted on (SAVTOOLS_WEB_PAGE=ON): configuring makes the page's
# build folder and finds it writable, or fails.  A package built in a
# fresh tree would otherwise lose its page with no more than a warning.
#   cmake -DSOURCE_DIR=<top of the sources> -DWORK=<scratch folder> -P check_fresh_tree_page.cmake
file(REMOVE_RECURSE ${WORK})
file(COPY ${SOURCE_DIR}/ DESTINATION ${WORK}/src
  PATTERN .git EXCLUDE
  PATTERN build EXCLUDE
  PATTERN node_modules EXCLUDE)
execute_process(
  COMMAND ${CMAKE_COMMAND} -S ${WORK}/src -B ${WORK}/src/build/check
          -DBUILD_TESTING=OFF -DSAVTOOLS_WEB_PAGE=ON
  RESULT_VARIABLE status
  OUTPUT_VARIABLE said
  ERROR_VARIABLE said)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "configuring a fresh tree failed (status ${status}):\n${said}")
endif()
if(NOT IS_DIRECTORY ${WORK}/src/build/web)
  message(FATAL_ERROR "configuring a fresh tree made no ${WORK}/src/build/web")
endif()
file(REMOVE_RECURSE ${WORK})

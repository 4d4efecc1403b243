# The web page has one build per source tree: the web preset's, in
# build/web (toolchain wasm32-wasi.cmake).  The page is the same whatever
# the programs are built for, so a build that tests or installs it brings
# that one build up to date (build-web-page.cmake) instead of making a
# page of its own.  SAVTOOLS_WEB_PAGE:
#   AUTO  build it when clang 19 can make WebAssembly, else say why and go on
#   ON    build it, or stop here
#   OFF   leave it out (the presets whose builds neither test nor install it)
# Sets SAVTOOLS_WEB_PAGE_DIR (where the pages end up) when it is built,
# and SAVTOOLS_WEB_PAGE_MISSING (why not) when it is not.
set(SAVTOOLS_WEB_PAGE AUTO CACHE STRING "Build the web page: AUTO, ON or OFF")
set_property(CACHE SAVTOOLS_WEB_PAGE PROPERTY STRINGS AUTO ON OFF)
set(SAVTOOLS_WEB_PAGE_DIR "")
set(SAVTOOLS_WEB_PAGE_MISSING "")

# Compiles and links a one-line module the way the page's module is made:
# that proves the compiler, the linker and the libraries together.
function(savtools_check_wasm_toolchain result)
  find_program(SAVTOOLS_WASM_CXX NAMES clang++-19)
  if(NOT SAVTOOLS_WASM_CXX)
    set(${result} "no clang++-19 (Debian packages clang-19, lld-19, wasi-libc, libc++-19-dev-wasm32, libc++abi-19-dev-wasm32, libclang-rt-19-dev-wasm32)" PARENT_SCOPE)
    return()
  endif()
  set(dir ${PROJECT_BINARY_DIR}/CMakeFiles/wasm-check)
  file(WRITE ${dir}/check.cpp
    "#include <algorithm>\nextern \"C\" int f(int* p, int n) { std::sort(p, p + n); return p[0]; }\n")
  execute_process(
    COMMAND ${SAVTOOLS_WASM_CXX} --target=wasm32-wasi --sysroot=/usr -std=c++20
            -fno-exceptions -mexec-model=reactor ${dir}/check.cpp -o ${dir}/check.wasm
    RESULT_VARIABLE status
    ERROR_VARIABLE errors)
  if(NOT status EQUAL 0)
    string(REGEX REPLACE "\n.*" "" errors "${errors}")
    string(REPLACE ";" "," errors "${errors}")
    set(${result} "clang++-19 cannot build for wasm32-wasi (${errors}), see the Debian packages lld-19, wasi-libc, libc++-19-dev-wasm32, libc++abi-19-dev-wasm32, libclang-rt-19-dev-wasm32" PARENT_SCOPE)
    return()
  endif()
  set(${result} "" PARENT_SCOPE)
endfunction()

if(SAVTOOLS_WEB_PAGE STREQUAL "OFF")
  set(SAVTOOLS_WEB_PAGE_MISSING "SAVTOOLS_WEB_PAGE is OFF")
  return()
endif()
savtools_check_wasm_toolchain(SAVTOOLS_WEB_PAGE_MISSING)
# The page's build goes in the source tree, beside the presets' builds;
# a tree that cannot be written to builds no page.
set(savtools_web_build ${PROJECT_SOURCE_DIR}/build/web)
# (Two calls: the commands of one would run at once, as a pipeline.)
execute_process(COMMAND ${CMAKE_COMMAND} -E make_directory ${savtools_web_build}
  RESULT_VARIABLE status
  OUTPUT_QUIET ERROR_QUIET)
if(status EQUAL 0)
  execute_process(COMMAND ${CMAKE_COMMAND} -E touch ${savtools_web_build}/cmake.lock
    RESULT_VARIABLE status
    OUTPUT_QUIET ERROR_QUIET)
endif()
if(NOT SAVTOOLS_WEB_PAGE_MISSING AND NOT status EQUAL 0)
  set(SAVTOOLS_WEB_PAGE_MISSING "its build folder ${savtools_web_build} cannot be written")
endif()
if(SAVTOOLS_WEB_PAGE_MISSING)
  if(SAVTOOLS_WEB_PAGE STREQUAL "ON")
    message(FATAL_ERROR "The web page cannot be built: ${SAVTOOLS_WEB_PAGE_MISSING}")
  endif()
  message(WARNING "The web page is not built, nor installed: ${SAVTOOLS_WEB_PAGE_MISSING}")
  return()
endif()

set(SAVTOOLS_WEB_PAGE_DIR ${savtools_web_build}/web)
# Its own build tells what changed, so this runs on every build.  make's
# jobs are not handed down to it (make would then warn and run one job).
cmake_host_system_information(RESULT cores QUERY NUMBER_OF_LOGICAL_CORES)
add_custom_target(savtools_web_page ALL
  COMMAND ${CMAKE_COMMAND} -E env --unset=MAKEFLAGS --unset=MFLAGS --unset=MAKELEVEL
    ${CMAKE_COMMAND} -DSOURCE_DIR=${PROJECT_SOURCE_DIR} -DJOBS=${cores}
    -P ${CMAKE_CURRENT_LIST_DIR}/build-web-page.cmake
  BYPRODUCTS ${SAVTOOLS_WEB_PAGE_DIR}/savtools.html
  COMMENT "Bringing the web page's build (build/web) up to date"
  VERBATIM)

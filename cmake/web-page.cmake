# The web page, built alongside the programs as a project of its own with
# the wasm32-wasi toolchain (ExternalProject), when Debian's clang 19 and
# its WebAssembly libraries are there.  SAVTOOLS_WEB_PAGE:
#   AUTO  build it when the toolchain works, else say why and go on
#   ON    build it, or stop here
#   OFF   leave it out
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
if(SAVTOOLS_WEB_PAGE_MISSING)
  if(SAVTOOLS_WEB_PAGE STREQUAL "ON")
    message(FATAL_ERROR "The web page cannot be built: ${SAVTOOLS_WEB_PAGE_MISSING}")
  endif()
  message(WARNING "The web page is not built, nor installed: ${SAVTOOLS_WEB_PAGE_MISSING}")
  return()
endif()

include(ExternalProject)
set(SAVTOOLS_WEB_PAGE_DIR ${PROJECT_BINARY_DIR}/web/web)
ExternalProject_Add(savtools_web
  SOURCE_DIR ${PROJECT_SOURCE_DIR}
  BINARY_DIR ${PROJECT_BINARY_DIR}/web
  CMAKE_ARGS
    -DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/toolchains/wasm32-wasi.cmake
    -DCMAKE_BUILD_TYPE=Release
    -DSAVTOOLS_WERROR=${SAVTOOLS_WERROR}
  INSTALL_COMMAND ""
  # Its own build tells what changed; this one cannot see its sources.
  BUILD_ALWAYS ON
  BUILD_BYPRODUCTS ${SAVTOOLS_WEB_PAGE_DIR}/savtools.html
  USES_TERMINAL_BUILD OFF)

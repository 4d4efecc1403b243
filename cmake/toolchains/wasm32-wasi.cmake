# WebAssembly for the web page (wasm32-wasi), with Debian's clang 19 and
# its WebAssembly libraries: packages clang-19, lld-19, wasi-libc,
# libc++-19-dev-wasm32, libc++abi-19-dev-wasm32, libclang-rt-19-dev-wasm32.
# The module runs as a library (a WASI "reactor"): no main, and with no
# WASI call in what it uses it imports nothing.
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR wasm32)

find_program(SAVTOOLS_WASM_CXX NAMES clang++-19 REQUIRED)
set(CMAKE_CXX_COMPILER ${SAVTOOLS_WASM_CXX})
set(CMAKE_CXX_COMPILER_TARGET wasm32-wasi)
# wasi-libc's headers and libraries stand in /usr/include/wasm32-wasi and
# /usr/lib/wasm32-wasi, where clang looks with /usr as the sysroot.
set(CMAKE_SYSROOT /usr)
set(CMAKE_EXECUTABLE_SUFFIX .wasm)

# Exceptions and RTTI are never used, and their runtime would cost imports.
set(CMAKE_CXX_FLAGS_INIT "-fno-exceptions -fno-rtti")

set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(SAVTOOLS_WEB_MODULE ON)

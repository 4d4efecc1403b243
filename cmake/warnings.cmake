# Warnings for the project's own targets; SAVTOOLS_WERROR turns them into
# errors (CI builds that way).
option(SAVTOOLS_WERROR "Treat compiler warnings as errors" OFF)

add_library(savtools_warnings INTERFACE)
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  target_compile_options(savtools_warnings INTERFACE
    -Wall -Wextra -Wpedantic -Wconversion -Wshadow
    $<$<BOOL:${SAVTOOLS_WERROR}>:-Werror>)
endif()

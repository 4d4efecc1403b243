# The same sources give the same programs wherever the tree lies: no
# absolute source or build path goes into an object file (as __FILE__ or
# in debug information), and no Windows program carries its link time.
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  add_compile_options(
    $<$<COMPILE_LANGUAGE:CXX>:-ffile-prefix-map=${PROJECT_SOURCE_DIR}=.>)
  cmake_path(IS_PREFIX PROJECT_SOURCE_DIR "${PROJECT_BINARY_DIR}" NORMALIZE build_in_source)
  if(NOT build_in_source)
    add_compile_options(
      $<$<COMPILE_LANGUAGE:CXX>:-ffile-prefix-map=${PROJECT_BINARY_DIR}=build>)
  endif()
endif()

if(MINGW)
  # ld stamps a PE file with the time of linking, and its checksum covers
  # that stamp; with the stamp left at zero both are the same every time.
  add_link_options(LINKER:--no-insert-timestamp)
endif()

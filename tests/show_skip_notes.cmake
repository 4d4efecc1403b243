# Run by ctest after the tests (see CTestCustom.cmake in the build tree):
# prints why each skipped test was skipped, from the notes in NOTES that
# the tests left, one file per test, named after it (a slash as %2F).
file(GLOB notes LIST_DIRECTORIES false ${NOTES}/*)
if(NOT notes)
  return()
endif()
list(SORT notes)
set(report "Why tests were skipped:")
foreach(note IN LISTS notes)
  get_filename_component(test ${note} NAME)
  string(REPLACE "%2F" "/" test "${test}")
  file(READ ${note} reason)
  string(STRIP "${reason}" reason)
  string(REPLACE "\n" " " reason "${reason}")
  string(APPEND report "\n  ${test}: ${reason}")
endforeach()
message(NOTICE "${report}")

// What capturing an image makes of it, as one table of cases that each
// layer runs: the program on files (img2log_test.cpp), the routine over
// memory (memory_files_test.cpp) and the web page, which reads the table
// as files (tests/web/case_files.cpp).
#pragma once

#include <string>
#include <vector>

#include "files.hpp"

namespace savtools::testing {

struct Img2logCase {
  std::string name;
  Bytes image;
  int status;
  std::string message;  // the one line on stderr, without its newline; empty for none
  Bytes sav;
};

std::vector<Img2logCase> img2log_cases();

}  // namespace savtools::testing

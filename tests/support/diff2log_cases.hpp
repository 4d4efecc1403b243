// What diff2log makes of pairs of images, as one table of cases: the
// program runs it on files (diff2log_test.cpp), and the routine on the
// file layer over memory (memory_files_test.cpp), as the page runs it.
// Every row succeeds: the failures come from the files (missing,
// unreadable, unwritable), not from the images' bytes.
#pragma once

#include <string>
#include <vector>

#include "files.hpp"

namespace savtools::testing {

struct Diff2logCase {
  std::string name;
  Bytes old_image;
  Bytes new_image;
  Bytes sav;   // the records, in ascending order
  Bytes copy;  // what log2img makes of a copy of the old image with them
};

std::vector<Diff2logCase> diff2log_cases();

}  // namespace savtools::testing

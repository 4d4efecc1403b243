// What applying a sav file does to an image, as one table of cases that
// each layer runs: the program on files (log2img_test.cpp), the routine
// over memory (memory_files_test.cpp) and the web page, which reads the
// table as files (tests/web/case_files.cpp).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "files.hpp"

namespace savtools::testing {

// The record of a sector with the tests' own data for it,
// sector_of(sector + 7), or with sector_of(seed).
Bytes record_for(std::uint32_t sector);
Bytes record_for(std::uint32_t sector, std::uint32_t seed);

// The records of `count` sectors from `first` on, in ascending order.
Bytes ascending(std::uint32_t first, std::uint32_t count);

// The image after record_for(sector), or after ascending(first, count).
Bytes with_sector(const Bytes& image, std::uint32_t sector);
Bytes with_sectors(Bytes image, std::uint32_t first, std::uint32_t count);

// The image that most cases start from: 8 sectors.
const Bytes& log2img_case_image();

struct Log2imgCase {
  std::string name;
  Bytes sav;
  int status;
  std::string message;  // the one line on stderr, without its newline; empty for none
  Bytes image_after;
  Bytes image_before = log2img_case_image();
  // The pair looks swapped: the page, which knows it before it runs
  // anything, does not offer to apply it.
  bool looks_swapped = false;
};

std::vector<Log2imgCase> log2img_cases();

}  // namespace savtools::testing

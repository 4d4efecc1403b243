/*
 * Lists the expected results of capturing images. An image of at least 1440 sectors gives the sav
 * of its first 1440 sectors and status 0. A shorter one gives status 1, READ_ERROR, and the
 * records of the whole sectors it holds.
 */
#include "img2log_cases.hpp"

#include <cstddef>

#include "messages.hpp"

namespace savtools::testing {

std::vector<Img2logCase> img2log_cases() {
  // 1440 sectors of 512 bytes make 737,280 bytes; 736,768 is 1439 × 512.
  const Bytes full = image_of(1440);
  const std::string& read_error = READ_ERROR;
  return {
      {"exactly 720 KB", full, 0, "", captured_sav(full, 1440)},
      {"twice 720 KB", full + image_of(1440, 7), 0, "", captured_sav(full, 1440)},
      {"one byte more", full + "x", 0, "", captured_sav(full, 1440)},
      {"1439 sectors", full.substr(0, 736768), 1, read_error, captured_sav(full, 1439)},
      {"one byte short", full.substr(0, 737279), 1, read_error, captured_sav(full, 1439)},
      {"576 sectors, two whole blocks", full.substr(0, std::size_t{576} * 512), 1, read_error,
       captured_sav(full, 576)},
      {"1,000 bytes", full.substr(0, 1000), 1, read_error, captured_sav(full, 1)},
      {"empty", "", 1, read_error, ""},
  };
}

}  // namespace savtools::testing

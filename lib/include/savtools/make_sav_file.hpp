#pragma once

#include <cstddef>

#include "savtools/outcome.hpp"
#include "savtools/sav_format.hpp"

namespace savtools {

// What a capture reads of the image, at most: its first 1440 sectors.  And
// what it writes: a record for each of them.
inline constexpr std::size_t CAPTURE_READ_BYTES = std::size_t{IMAGE_SECTORS} * SECTOR_SIZE;
inline constexpr std::size_t CAPTURE_WRITE_BYTES = std::size_t{IMAGE_SECTORS} * RECORD_SIZE;

// Writes a sav file, created or emptied, holding the image's first 1440
// sectors in ascending order.  Returns 0 when all of them are written and
// stored, else 1 after printing at most one message.
int make_sav_file(const char* dsk_path, const char* sav_path);

// The same, but it prints nothing and gives how it ended.
[[nodiscard]] Outcome make_sav_file_outcome(const char* dsk_path, const char* sav_path);

}  // namespace savtools

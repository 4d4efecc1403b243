// What a sav file would write, for the page's sector map: read with the
// same record layout as the conversions, before any conversion runs.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "savtools/sav_format.hpp"

namespace savtools {

struct SavSurvey {
  // How many records write each sector of a 720 KB disk.
  std::array<std::uint32_t, IMAGE_SECTORS> counts{};
  std::uint32_t records = 0;           // whole records, in file order
  std::uint32_t distinct_sectors = 0;  // over every sector, past 1439 too
  std::uint32_t past_disk = 0;         // records for sectors past 1439
  std::uint32_t largest_sector = 0;    // of any record; 0 when there is none
  std::uint32_t trailing_bytes = 0;    // after the last whole record
};

// Memory running out throws std::bad_alloc, as everywhere in the library.
void survey_sav(std::span<const std::byte> sav, SavSurvey& survey);

// The length of an image of IMAGE_SIZE bytes once every record is applied:
// the end of the largest sector, when that lies past the image's end.
[[nodiscard]] std::uint64_t image_size_after(const SavSurvey& survey, std::uint64_t image_size);

}  // namespace savtools

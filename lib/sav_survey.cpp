#include "savtools/sav_survey.hpp"

#include <algorithm>
#include <cstdlib>

namespace savtools {

namespace {

// Sorting the sector numbers counts the distinct ones in any range of
// sectors, where a table of them would need one entry per possible sector.
std::uint32_t count_distinct(std::uint32_t* sectors, std::uint32_t count) {
  std::sort(sectors, sectors + count);
  return static_cast<std::uint32_t>(std::unique(sectors, sectors + count) - sectors);
}

}  // namespace

bool survey_sav(std::span<const std::byte> sav, SavSurvey& survey) {
  survey = SavSurvey{};
  const std::size_t whole = sav.size() / RECORD_SIZE;
  survey.records = static_cast<std::uint32_t>(whole);
  survey.trailing_bytes = static_cast<std::uint32_t>(sav.size() % RECORD_SIZE);
  if (whole == 0) return true;
  auto* sectors = static_cast<std::uint32_t*>(std::malloc(whole * sizeof(std::uint32_t)));
  if (sectors == nullptr) return false;
  for (std::size_t i = 0; i < whole; ++i) {
    const SectorRecord record = parse_record(sav.subspan(i * RECORD_SIZE).first<RECORD_SIZE>());
    sectors[i] = record.sector;
    survey.largest_sector = std::max(survey.largest_sector, record.sector);
    if (record.sector < IMAGE_SECTORS) {
      ++survey.counts[record.sector];
    } else {
      ++survey.past_disk;
    }
  }
  survey.distinct_sectors = count_distinct(sectors, survey.records);
  std::free(sectors);
  return true;
}

std::uint64_t image_size_after(const SavSurvey& survey, std::uint64_t image_size) {
  if (survey.records == 0) return image_size;
  return std::max(image_size, sector_offset(survey.largest_sector) + SECTOR_SIZE);
}

}  // namespace savtools

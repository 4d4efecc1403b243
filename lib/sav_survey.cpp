#include "savtools/sav_survey.hpp"

#include <algorithm>
#include <vector>

namespace savtools {

namespace {

// Sorting the sector numbers counts the distinct ones in any range of
// sectors, where a table of them would need one entry per possible sector.
std::uint32_t count_distinct(std::vector<std::uint32_t>& sectors) {
  std::sort(sectors.begin(), sectors.end());
  return static_cast<std::uint32_t>(std::unique(sectors.begin(), sectors.end()) - sectors.begin());
}

}  // namespace

void survey_sav(std::span<const std::byte> sav, SavSurvey& survey) {
  survey = SavSurvey{};
  std::vector<std::uint32_t> sectors;
  sectors.reserve(sav.size() / RECORD_SIZE);
  survey.trailing_bytes = static_cast<std::uint32_t>(for_each_record(sav, [&](const SectorRecord& record) {
    sectors.push_back(record.sector);
    survey.largest_sector = std::max(survey.largest_sector, record.sector);
    if (record.sector < IMAGE_SECTORS) {
      ++survey.counts[record.sector];
    } else {
      ++survey.past_disk;
    }
  }));
  survey.records = static_cast<std::uint32_t>(sectors.size());
  survey.distinct_sectors = count_distinct(sectors);
}

std::uint64_t image_size_after(const SavSurvey& survey, std::uint64_t image_size) {
  if (survey.records == 0) return image_size;
  return std::max(image_size, sector_offset(survey.largest_sector) + SECTOR_SIZE);
}

}  // namespace savtools

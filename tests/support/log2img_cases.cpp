#include "log2img_cases.hpp"

#include "messages.hpp"

namespace savtools::testing {

Bytes record_for(std::uint32_t sector, std::uint32_t seed) {
  return record(sector, sector_of(seed));
}

Bytes record_for(std::uint32_t sector) { return record_for(sector, sector + 7); }

Bytes ascending(std::uint32_t first, std::uint32_t count) {
  Bytes sav;
  for (std::uint32_t s = first; s < first + count; ++s) sav += record_for(s);
  return sav;
}

Bytes with_sector(const Bytes& image, std::uint32_t sector) {
  return with_sector(image, sector, sector_of(sector + 7));
}

Bytes with_sectors(Bytes image, std::uint32_t first, std::uint32_t count) {
  for (std::uint32_t s = first; s < first + count; ++s) image = with_sector(image, s);
  return image;
}

const Bytes& log2img_case_image() {
  static const Bytes image = image_of(8);
  return image;
}

// The three records of a case applied to an image that is itself three
// records: sectors 0, 2 and 5 written over it, and past its end.
Bytes three_applied_to_records(const Bytes& records) {
  return with_sector(with_sector(with_sector(records, 5), 0), 2);
}

std::vector<Log2imgCase> log2img_cases() {
  const Bytes& image = log2img_case_image();
  const Bytes three = record_for(5) + record_for(0) + record_for(2);
  const Bytes three_applied = with_sector(with_sector(with_sector(image, 5), 0), 2);
  const std::string& read_error = READ_ERROR;
  return {
      {"empty sav file", "", 0, "", image},
      {"records in any order", three, 0, "", three_applied},
      {"later record for a sector wins", record_for(5, 1) + record_for(3) + record_for(5, 2), 0, "",
       with_sector(with_sector(image, 3), 5, sector_of(2))},
      // Every length of a last record cut short is tried on the routine
      // itself (conversion_test.cpp); here, one of each outcome, and the
      // most bytes that cannot hold a sector number.
      {"2 stray bytes (1,550 bytes)", three + "xy", 0, "", three_applied},
      {"3 stray bytes (1,551 bytes)", three + "xyz", 0, "", three_applied},
      {"100 further bytes (1,648 bytes)", three + record_for(1).substr(0, 100), 1, read_error,
       three_applied},
      {"a record past the end lengthens the image with zeros", record_for(20), 0, "",
       with_sector(image, 20)},
      {"a run of sectors longer than one write", ascending(0, 700), 0, "",
       with_sectors(image, 0, 700)},
      {"a later record inside an earlier run wins", ascending(0, 600) + record_for(10, 99), 0, "",
       with_sector(with_sectors(image, 0, 600), 10, sector_of(99))},
      {"a run broken by a repeated sector",
       record_for(1) + record_for(2) + record_for(2, 99) + record_for(3), 0, "",
       with_sector(with_sectors(image, 1, 3), 2, sector_of(99))},
      {"a run cut short by an incomplete record", ascending(2, 3) + "abcdefgh", 1, read_error,
       with_sectors(image, 2, 3)},
      // The image named as the sav file and the sav file as the image:
      // nothing is written.
      {"the two files swapped", image, 1, read_error, three, three, true},
      {"a sav file of whole records given an image of whole records", three, 0, "",
       three_applied_to_records(three), three},
      {"an empty image given a sav file that is not whole records", three + "xy", 0, "",
       with_sector(with_sector(with_sector("", 5), 0), 2), ""},
  };
}

}  // namespace savtools::testing

#include "make_sav_file.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

#include "savtools/conversion.hpp"
#include "savtools/file_io.hpp"
#include "savtools/sav_format.hpp"

namespace savtools {

namespace {

// 1440 sectors go in five blocks.
constexpr std::uint32_t SECTORS_PER_BLOCK = 288;
static_assert(IMAGE_SECTORS % SECTORS_PER_BLOCK == 0);

// The image is read from its start and never positioned, so a pipe works
// as the image too.  A sector that was not read whole gets no record; the
// records before it are still written, so a write error there comes first.
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): the one caller names both files
Outcome capture_sectors(File image, File sav) {
  std::array<std::byte, SECTORS_PER_BLOCK * SECTOR_SIZE> sectors;
  std::array<std::byte, SECTORS_PER_BLOCK * RECORD_SIZE> records;
  for (std::uint32_t first = 0; first < IMAGE_SECTORS; first += SECTORS_PER_BLOCK) {
    const ReadResult got = read_fully(image, sectors);
    const std::size_t whole = got.count / SECTOR_SIZE;
    for (std::size_t i = 0; i < whole; ++i) {
      const SectorRecord record{first + static_cast<std::uint32_t>(i),
                                std::span(sectors).subspan(i * SECTOR_SIZE).first<SECTOR_SIZE>()};
      encode_record(record, std::span(records).subspan(i * RECORD_SIZE).first<RECORD_SIZE>());
    }
    if (!write_fully(sav, std::span(records).first(whole * RECORD_SIZE))) {
      return Outcome::write_failed;
    }
    if (whole < SECTORS_PER_BLOCK) return Outcome::read_failed;
  }
  return Outcome::done;
}

Outcome capture(const char* dsk_path, const char* sav_path) {
  OpenFiles files;
  const Outcome opened = open_files(dsk_path, sav_path, OpenMode::write, files);
  if (opened != Outcome::done) return opened;
  // Emptied only now that it is known to be another file than the image,
  // which it would otherwise empty before reading it.
  if (!truncate_if_regular(files.output)) return close_files(files, Outcome::refused);
  return close_files(files, capture_sectors(files.input, files.output));
}

}  // namespace

int make_sav_file(const char* dsk_path, const char* sav_path) {
  return finish_conversion(capture(dsk_path, sav_path));
}

}  // namespace savtools

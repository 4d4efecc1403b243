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

constexpr std::size_t IMAGE_BYTES = std::size_t{IMAGE_SECTORS} * SECTOR_SIZE;

// Records are made and written in five blocks.
constexpr std::size_t SECTORS_PER_BLOCK = 288;

// The whole image that is captured, at most 720 KB.  Static rather than on
// the stack, which is small on some platforms; the program runs one
// capture at a time.
std::array<std::byte, IMAGE_BYTES> image_bytes;

// A record for each whole sector read; a sector that was not read whole
// gets none.
bool write_records(File sav, std::size_t sectors) {
  std::array<std::byte, SECTORS_PER_BLOCK * RECORD_SIZE> records;
  for (std::size_t first = 0; first < sectors; first += SECTORS_PER_BLOCK) {
    const std::size_t count = std::min<std::size_t>(SECTORS_PER_BLOCK, sectors - first);
    for (std::size_t i = 0; i < count; ++i) {
      const std::size_t sector = first + i;
      const SectorRecord record{
          static_cast<std::uint32_t>(sector),
          std::span(image_bytes).subspan(sector * SECTOR_SIZE).first<SECTOR_SIZE>()};
      encode_record(record, std::span(records).subspan(i * RECORD_SIZE).first<RECORD_SIZE>());
    }
    if (!write_fully(sav, std::span(records).first(count * RECORD_SIZE))) return false;
  }
  return true;
}

Outcome capture(const char* dsk_path, const char* sav_path) {
  OpenFiles files;
  const Outcome opened = open_files(dsk_path, sav_path, OpenMode::write, files);
  if (opened != Outcome::done) return opened;
  // The image is read from its start and never positioned, so a pipe
  // works as the image too.  It is read whole before the sav file is
  // emptied: should the two names be one file after all, through a layer
  // that hides it (overlayfs, FUSE, a network file system), the image's
  // sectors then survive in the sav file written over it.
  const ReadResult got = read_fully(files.input, image_bytes);
  const std::size_t sectors = got.count / SECTOR_SIZE;
  if (!truncate_if_regular(files.output)) return close_files(files, Outcome::refused);
  // The records of the sectors read before a short or failed read are
  // written first, so a write error there is the one reported.
  if (!write_records(files.output, sectors)) return close_files(files, Outcome::write_failed);
  return close_files(files, sectors == IMAGE_SECTORS ? Outcome::done : Outcome::read_failed);
}

}  // namespace

int make_sav_file(const char* dsk_path, const char* sav_path) {
  return finish_conversion(capture(dsk_path, sav_path));
}

}  // namespace savtools

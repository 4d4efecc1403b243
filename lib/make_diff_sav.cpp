#include "savtools/make_diff_sav.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

#include "savtools/conversion_files.hpp"
#include "savtools/file_io.hpp"
#include "savtools/sav_format.hpp"

namespace savtools {

namespace {

constexpr std::size_t SECTORS_PER_BLOCK = 256;
constexpr std::size_t BLOCK_BYTES = SECTORS_PER_BLOCK * SECTOR_SIZE;

// A record names its sector in 32 bits: sectors from 2^32 on (2 TiB into
// an image) cannot be written to a sav file.
constexpr std::uint64_t LAST_RECORDED_SECTOR = UINT32_MAX;

// Both images are read side by side, a block at a time, and the records
// of one block's differing sectors are written together.  Static rather
// than on the stack, which is small on some platforms; the program runs
// one comparison at a time.
std::array<std::byte, BLOCK_BYTES> old_block;
std::array<std::byte, BLOCK_BYTES> new_block;
std::array<std::byte, SECTORS_PER_BLOCK * RECORD_SIZE> record_block;

constexpr std::size_t whole_sectors(std::size_t bytes) { return bytes / SECTOR_SIZE; }
constexpr std::size_t sectors_reached(std::size_t bytes) {
  return (bytes + SECTOR_SIZE - 1) / SECTOR_SIZE;
}

// One image, read from its start and never positioned, so a pipe works as
// an image too.  Once it has ended it is not read again: named through a
// layer that hides it, it may be the sav file, which the records lengthen.
struct ImageReader {
  File file;
  std::span<std::byte, BLOCK_BYTES> block;
  std::size_t count = 0;  // bytes of the block read this time
  bool ended = false;
  bool failed = false;

  // The last sector read is padded with zeros to its end: an image whose
  // length is not a whole number of sectors is compared, and recorded, as
  // if it went on with zeros to the end of its last sector.
  void read_next() {
    count = 0;
    if (ended) return;
    const ReadResult got = read_fully(file, block);
    count = got.count;
    failed = got.failed;
    ended = got.failed || got.count < block.size();
    const std::size_t padded_end = sectors_reached(count) * SECTOR_SIZE;
    std::fill(block.begin() + static_cast<std::ptrdiff_t>(count),
              block.begin() + static_cast<std::ptrdiff_t>(padded_end), std::byte{0});
  }

  [[nodiscard]] std::span<const std::byte> bytes() const { return block.first(count); }
  [[nodiscard]] SectorBytes sector(std::size_t k) const {
    return block.subspan(k * SECTOR_SIZE).first<SECTOR_SIZE>();
  }
};

struct Gathered {
  std::size_t records = 0;
  bool too_far = false;  // a differing sector lies past what a record can name
};

// The records of this block's sectors that the copy of the old image must
// take: each sector of the new image that differs from the old one's, or
// reaches past the old one's end.  Sectors of the old image past the new
// one's end are left as they are (a sav file cannot shorten an image).
// After a failed read, only the whole sectors read before it are known.
Gathered gather_records(const ImageReader& old_image, const ImageReader& new_image,
                        std::uint64_t first_sector) {
  std::size_t sectors = sectors_reached(new_image.count);
  for (const ImageReader* image : {&old_image, &new_image}) {
    if (image->failed) sectors = std::min(sectors, whole_sectors(image->count));
  }
  Gathered gathered;
  for (std::size_t k = 0; k < sectors; ++k) {
    const std::size_t end = (k + 1) * SECTOR_SIZE;
    const bool past_old = new_image.count > old_image.count && end > old_image.count;
    const SectorBytes data = new_image.sector(k);
    if (!past_old && std::memcmp(old_image.sector(k).data(), data.data(), SECTOR_SIZE) == 0) {
      continue;
    }
    const std::uint64_t sector = first_sector + k;
    if (sector > LAST_RECORDED_SECTOR) {
      gathered.too_far = true;
      break;
    }
    const auto out = std::span(record_block).subspan(gathered.records * RECORD_SIZE);
    encode_record({static_cast<std::uint32_t>(sector), data}, out.first<RECORD_SIZE>());
    ++gathered.records;
  }
  return gathered;
}

// Both images are read to their ends, so that a failing read of either is
// reported; the old one's bytes past the new one's end are read but not
// used.  The records gathered before a failure are written first, so a
// write error there is the one reported.
Outcome write_differences(ImageReader& old_image, ImageReader& new_image, File sav) {
  for (std::uint64_t first_sector = 0;; first_sector += SECTORS_PER_BLOCK) {
    const Gathered gathered = gather_records(old_image, new_image, first_sector);
    if (!write_fully(sav, std::span(record_block).first(gathered.records * RECORD_SIZE))) {
      return Outcome::write_failed;
    }
    // A sav file cannot hold such a sector: it cannot be written.
    if (gathered.too_far) return Outcome::write_failed;
    if (old_image.failed || new_image.failed) return Outcome::read_failed;
    if (old_image.ended && new_image.ended) return Outcome::done;
    old_image.read_next();
    new_image.read_next();
  }
}

}  // namespace

Outcome make_diff_sav_outcome(const char* old_path, const char* new_path, const char* sav_path) {
  OpenTwoInputs files;
  const Outcome opened = open_files(old_path, new_path, sav_path, OpenMode::write, files);
  if (opened != Outcome::done) return opened;
  ImageReader old_image{files.first, old_block};
  ImageReader new_image{files.second, new_block};
  // Each image's first block is read before the sav file is emptied, so
  // an image shorter than a block that is the sav file under a hidden
  // name is read whole by then, and its differences are what is written
  // over it; a sav file that may hold more of either image is left alone,
  // and so is one as long as a block of an image read on.
  old_image.read_next();
  new_image.read_next();
  if (may_hold_a_longer_input(files.output, sav_path, files.first, old_image.bytes(),
                              !old_image.ended) ||
      may_hold_a_longer_input(files.output, sav_path, files.second, new_image.bytes(),
                              !new_image.ended)) {
    return close_files(files, Outcome::refused);
  }
  if (!truncate_if_regular(files.output)) return close_files(files, Outcome::write_failed);
  return close_files(files, write_differences(old_image, new_image, files.output));
}

int make_diff_sav(const char* old_path, const char* new_path, const char* sav_path) {
  return finish_conversion(make_diff_sav_outcome(old_path, new_path, sav_path));
}

}  // namespace savtools

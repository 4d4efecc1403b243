#include "make_sav_file.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "savtools/conversion.hpp"
#include "savtools/file_io.hpp"
#include "savtools/sav_format.hpp"

namespace savtools {

namespace {

constexpr std::size_t IMAGE_BYTES = CAPTURE_READ_BYTES;
constexpr std::size_t SAV_BYTES = CAPTURE_WRITE_BYTES;

// The image is read into the end of this buffer and then spread, from the
// front, into the records of the sav file.  Sector k stands at
// IMAGE_START + k * 512, always past the start of record k's data at
// k * 516 + 4, so each record covers only sectors already spread and the
// start of its own, which a forward copy moves whole.  Static rather than
// on the stack, which is small on some platforms; the program runs one
// capture at a time.
constexpr std::size_t IMAGE_START = SAV_BYTES - IMAGE_BYTES + HEADER_SIZE;
std::array<std::byte, IMAGE_START + IMAGE_BYTES> capture_buffer;

std::span<const std::byte> spread_into_records(std::size_t sectors) {
  const std::span buffer(capture_buffer);
  for (std::size_t k = 0; k < sectors; ++k) {
    const SectorRecord record{
        static_cast<std::uint32_t>(k),
        buffer.subspan(IMAGE_START + k * SECTOR_SIZE).first<SECTOR_SIZE>()};
    encode_record(record, buffer.subspan(k * RECORD_SIZE).first<RECORD_SIZE>());
  }
  return buffer.first(sectors * RECORD_SIZE);
}

// Through a layer that hides that two names are one file (overlayfs,
// FUSE, a network file system), the sav file may be the image itself.
// The image's first 720 KB survive in the sav file written over it, but
// emptying it would lose whatever lies past them.  It may be the image
// when both are regular files of one length, longer than what was read,
// unless the sav file, read back, starts otherwise; and whenever any of
// that cannot be told.
bool may_be_a_longer_image(const OpenFiles& files, const char* sav_path,
                           std::span<const std::byte> read) {
  const std::optional<std::uint64_t> image = length_of(files.input);
  const std::optional<std::uint64_t> sav = length_of(files.output);
  if (!image || !sav) return true;
  if (*image == STREAM_LENGTH || *image != *sav || *image <= read.size()) return false;
  return starts_with(sav_path, files.output, read).value_or(true);
}

}  // namespace

Outcome make_sav_file_outcome(const char* dsk_path, const char* sav_path) {
  OpenFiles files;
  const Outcome opened = open_files(dsk_path, sav_path, OpenMode::write, files);
  if (opened != Outcome::done) return opened;
  // The image is read from its start and never positioned, so a pipe
  // works as the image too.  It is read before the sav file is emptied,
  // which a sav file that may be a longer image is not.
  const std::span image = std::span(capture_buffer).subspan(IMAGE_START);
  const ReadResult got = read_fully(files.input, image);
  const std::size_t sectors = got.count / SECTOR_SIZE;
  if (may_be_a_longer_image(files, sav_path, image.first(got.count))) {
    return close_files(files, Outcome::refused);
  }
  if (!truncate_if_regular(files.output)) return close_files(files, Outcome::write_failed);
  // The records of the sectors read before a short or failed read are
  // written first, so a write error there is the one reported.
  if (!write_fully(files.output, spread_into_records(sectors))) {
    return close_files(files, Outcome::write_failed);
  }
  return close_files(files, sectors == IMAGE_SECTORS ? Outcome::done : Outcome::read_failed);
}

int make_sav_file(const char* dsk_path, const char* sav_path) {
  return finish_conversion(make_sav_file_outcome(dsk_path, sav_path));
}

}  // namespace savtools

#include "savtools/make_sav_file.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "savtools/conversion_files.hpp"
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

}  // namespace

Outcome make_sav_file_outcome(const char* dsk_path, const char* sav_path) {
  OpenFiles files;
  const Outcome opened = open_files(dsk_path, sav_path, OpenMode::write, files);
  if (opened != Outcome::done) return opened;
  // The image is read from its start and never positioned, so a pipe
  // works as the image too.  It is read before the sav file is emptied,
  // and never again, so an image of up to 720 KB that is the sav file
  // under a hidden name survives in the records written over it; a sav
  // file that may hold a longer image is left alone.
  const std::span image = std::span(capture_buffer).subspan(IMAGE_START);
  const ReadResult got = read_fully(files.input, image);
  const std::size_t sectors = got.count / SECTOR_SIZE;
  if (may_hold_a_longer_input(files.output, sav_path, files.input, image.first(got.count),
                              false)) {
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

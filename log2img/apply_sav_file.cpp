#include "apply_sav_file.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

#include "savtools/conversion.hpp"
#include "savtools/file_io.hpp"
#include "savtools/front_end.hpp"
#include "savtools/sav_format.hpp"

namespace savtools {

namespace {

constexpr std::size_t RECORDS_PER_READ = 256;
constexpr std::size_t SECTORS_PER_WRITE = 256;

// Records whose sectors follow one another are gathered here and written
// with one call.  The run is written out before any record that does not
// continue it, so records still take effect in file order and a later
// record for a sector always wins.
struct PendingRun {
  std::uint64_t offset = 0;
  std::size_t length = 0;
  std::array<std::byte, SECTORS_PER_WRITE * SECTOR_SIZE> bytes;
};

bool write_run(File image, PendingRun& run) {
  if (run.length == 0) return true;
  const bool written = write_at(image, run.offset, std::span(run.bytes).first(run.length));
  run.length = 0;
  return written;
}

bool add_to_run(File image, PendingRun& run, const SectorRecord& record) {
  const std::uint64_t offset = sector_offset(record.sector);
  const bool continues = run.length > 0 && run.length < run.bytes.size() &&
                         offset == run.offset + run.length;
  if (!continues) {
    if (!write_run(image, run)) return false;
    run.offset = offset;
  }
  std::ranges::copy(record.data, run.bytes.begin() + static_cast<std::ptrdiff_t>(run.length));
  run.length += SECTOR_SIZE;
  return true;
}

// The sav file is read in blocks of whole records.  1 to 3 bytes after the
// last whole record are dropped (they cannot hold a sector number); 4 or
// more are a record whose data was cut short.
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): the one caller names both files
Outcome apply_records(File sav, File image, PendingRun& run) {
  std::array<std::byte, RECORDS_PER_READ * RECORD_SIZE> block;
  for (;;) {
    const ReadResult got = read_fully(sav, block);
    const std::size_t whole = got.count / RECORD_SIZE;
    for (std::size_t i = 0; i < whole; ++i) {
      const auto record = std::span(block).subspan(i * RECORD_SIZE).first<RECORD_SIZE>();
      if (!add_to_run(image, run, parse_record(record))) return Outcome::write_failed;
    }
    if (got.failed) return Outcome::read_failed;
    if (got.count < block.size()) {
      return got.count % RECORD_SIZE < HEADER_SIZE ? Outcome::done : Outcome::read_failed;
    }
  }
}

// Every record read before a failure belongs in the image, so the pending
// run is written first; if that fails, the write error came first.
Outcome apply_and_write_out(File sav, File image) {
  PendingRun run;
  const Outcome outcome = apply_records(sav, image, run);
  if (outcome == Outcome::write_failed) return outcome;
  return write_run(image, run) ? outcome : Outcome::write_failed;
}

// Reading and writing one file at once would corrupt it; nothing has been
// written yet, so refusing leaves it as it was.
Outcome apply_to_open_image(File sav, File image) {
  if (!are_distinct_files(sav, image)) return Outcome::not_opened;
  return apply_and_write_out(sav, image);
}

}  // namespace

int apply_sav_file(const char* sav_path, const char* dsk_path) {
  return run_conversion(sav_path, dsk_path, OpenMode::update, apply_to_open_image);
}

}  // namespace savtools

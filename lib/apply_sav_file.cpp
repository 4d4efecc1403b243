#include "savtools/apply_sav_file.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "savtools/conversion_files.hpp"
#include "savtools/file_io.hpp"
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

// The blocks of records read and the run of sectors to write.  Static
// rather than on the stack, which is small on some platforms; the
// program runs one conversion at a time.
std::array<std::byte, RECORDS_PER_READ * RECORD_SIZE> record_block;
PendingRun pending_run;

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

// The sav file is read in blocks of whole records.  When it ends or fails,
// every record read before belongs in the image, so the pending run is
// written first, and a write error there comes first.  1 to 3 bytes after
// the last whole record are dropped (they cannot hold a sector number); 4
// or more are a record whose data was cut short.
// A sav file is the records it holds when it is opened: reading stops at
// the length it had then.  Named twice through a layer that hides it, it
// is also the image, which its records lengthen; read on, it would feed
// itself.  A pipe is read until it ends.
// Two files given the wrong way round: a sav file that is not a whole
// number of records, and an image that is one.  No floppy's length is a
// whole number of records, so the image named first is the sav file, and
// writing its records into the other would overwrite and grow the user's
// sav file at offsets taken from a disk's bytes.  Nothing is written.
// An image whose length cannot be told is not known to be another sav
// file: that failure is reported too.
bool look_swapped(std::uint64_t sav_length, File image) {
  if (sav_length == STREAM_LENGTH || sav_length % RECORD_SIZE == 0) return false;
  const std::optional<std::uint64_t> image_length = length_of(image);
  return !image_length || (*image_length != STREAM_LENGTH && *image_length > 0 &&
                           *image_length % RECORD_SIZE == 0);
}

// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): the one caller names both files
Outcome apply_records(File sav, File image) {
  const std::optional<std::uint64_t> length = length_of(sav);
  if (!length || look_swapped(*length, image)) return Outcome::read_failed;
  std::uint64_t left = *length;
  const std::span block(record_block);
  PendingRun& run = pending_run;
  run.length = 0;
  for (;;) {
    const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(block.size(), left));
    const ReadResult got = read_fully(sav, block.first(wanted));
    left -= got.count;
    bool written = true;
    const std::size_t trailing = for_each_record(
        block.first(got.count), [&](const SectorRecord& record) {
          written = add_to_run(image, run, record);
          return written;
        });
    if (!written) return Outcome::write_failed;
    if (!got.failed && got.count == block.size()) continue;
    if (!write_run(image, run)) return Outcome::write_failed;
    if (got.failed || is_cut_record(trailing)) return Outcome::read_failed;
    return Outcome::done;
  }
}

}  // namespace

Outcome apply_sav_file_outcome(const char* sav_path, const char* dsk_path) {
  OpenFiles files;
  const Outcome opened = open_files(sav_path, dsk_path, OpenMode::update, files);
  if (opened != Outcome::done) return opened;
  return close_files(files, apply_records(files.input, files.output));
}

int apply_sav_file(const char* sav_path, const char* dsk_path) {
  return finish_conversion(apply_sav_file_outcome(sav_path, dsk_path));
}

}  // namespace savtools

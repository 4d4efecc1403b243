#include "show_report.hpp"

#include <array>
#include <memory>
#include <new>
#include <string>
#include <string_view>

#include "front_end.hpp"
#include "savtools/change_report.hpp"
#include "savtools/file_io.hpp"
#include "savtools/report_texts.hpp"

namespace savtools {

namespace {

constexpr std::string_view SAV_UNREADABLE = "Cannot read the sav file.";
constexpr std::string_view DSK_UNREADABLE = "Cannot read the dsk file.";
constexpr std::string_view NO_MEMORY = "Out of memory.";
constexpr std::size_t RECORDS_PER_READ = 256;
// A sav file that is not a regular file (a pipe, a device) is read up to
// this far: /dev/zero would otherwise be read for ever.
constexpr std::uint64_t MOST_STREAMED_SAV = std::uint64_t{64} << 20U;

// Whether an image that is not a regular file goes on past the
// MAX_DISK_BYTES already read: a device or a pipe is not read to its end,
// which /dev/zero never reaches.
bool goes_on(File image, bool& failed) {
  std::array<std::byte, 1> probe;
  const ReadResult got = read_fully(image, probe);
  failed = got.failed;
  return got.count > 0;
}

// Reads the image's first MAX_DISK_BYTES, all that a floppy holds,
// straight into the report, and takes its length: a regular file's size,
// else the bytes read, or LONGER_THAN_ANY_DISK for one longer than any floppy.
bool read_image(File image, ChangeReport& into) {
  const auto room = image_room(into);
  const ReadResult got = read_fully(image, room);
  std::uint64_t size = got.count;
  if (got.failed) return false;
  if (got.count == MAX_DISK_BYTES && !regular_file_size(image, size)) {
    bool failed = false;
    if (goes_on(image, failed)) size = LONGER_THAN_ANY_DISK;
    if (failed) return false;
  }
  start_report_in_place(into, got.count, size);
  return true;
}

// Streams the sav file's records into the report, a block at a time.
bool read_sav(File sav, ChangeReport& into, std::uint64_t& trailing) {
  static std::array<std::byte, RECORDS_PER_READ * RECORD_SIZE> block;
  std::uint64_t size = 0;
  const bool regular = regular_file_size(sav, size);
  std::uint64_t total = 0;
  for (;;) {
    const ReadResult got = read_fully(sav, block);
    if (got.failed) return false;
    const std::size_t left = add_sav_bytes(into, std::span(block).first(got.count));
    total += got.count;
    if (got.count < block.size()) {
      trailing = left;
      return true;
    }
    if (!regular && total >= MOST_STREAMED_SAV) {
      into.sav_unending = true;
      return true;
    }
  }
}

char change_letter(Change change) {
  return change == Change::added ? 'A' : change == Change::deleted ? 'D' : 'M';
}

bool print_changes(const ChangeReport& shown) {
  std::string text;
  for (const FileChange& file : shown.files) {
    if (file.change == Change::same) continue;
    text += change_letter(file.change);
    text += '\t';
    append_file_path(text, shown, file);
    text += '\n';
  }
  return text.empty() || write_fully(standard_output(), std::as_bytes(std::span(text)));
}

// Warnings and notes go out whatever happens to stderr: the status still
// tells that there were warnings.
void print_remarks(const ChangeReport& shown) {
  std::string text;
  for (const Remark& note : shown.notes) {
    text.append("note: ").append(remark_text(shown, note)) += '\n';
  }
  for (const Remark& warning : shown.warnings) {
    text.append("warning: ")
        .append(warning_kind_name(static_cast<WarningKind>(warning.kind)))
        .append(": ")
        .append(remark_text(shown, warning)) += '\n';
  }
  if (!text.empty()) (void)write_fully(standard_error(), std::as_bytes(std::span(text)));
}

int trouble(std::string_view line) {
  write_error_line(line);
  return STATUS_TROUBLE;
}

// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): the one caller names both files
int report_on(File sav, File image, ChangeReport& report) {
  if (!read_image(image, report)) return trouble(DSK_UNREADABLE);
  std::uint64_t trailing = 0;
  if (!read_sav(sav, report, trailing)) return trouble(SAV_UNREADABLE);
  finish_report(report, trailing);
  if (!print_changes(report)) return trouble(WRITE_ERROR);
  print_remarks(report);
  return report.warnings.size() == 0 ? STATUS_OK : STATUS_WARNINGS;
}

}  // namespace

int show_report(const char* sav_path, const char* dsk_path) {
  File sav;
  File image;
  if (!open_file(sav_path, OpenMode::read, sav)) return trouble(SAV_UNREADABLE);
  if (!open_file(dsk_path, OpenMode::read, image)) {
    close_unwritten(sav);
    return trouble(DSK_UNREADABLE);
  }
  // The report holds a table per sector, so it lives on the heap, as its
  // images do.  Memory is bounded (a floppy's images, and a listing of
  // what they hold), and running out of it is trouble, said as such.
  int status = STATUS_TROUBLE;
  try {
    const auto report = std::make_unique<ChangeReport>();
    status = report_on(sav, image, *report);
  } catch (const std::bad_alloc&) {
    status = trouble(NO_MEMORY);
  }
  close_unwritten(sav);
  close_unwritten(image);
  return status;
}

}  // namespace savtools

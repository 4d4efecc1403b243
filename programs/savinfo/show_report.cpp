#include "show_report.hpp"

#include <array>
#include <cstdlib>
#include <new>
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
bool read_image(File image, ChangeReport& into, bool& no_memory) {
  const auto room = image_room(into);
  if (room.data() == nullptr) {
    no_memory = true;
    return false;
  }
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
    add_sav_bytes(into, std::span(block).first(got.count));
    total += got.count;
    if (got.count < block.size()) {
      trailing = got.count % RECORD_SIZE;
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
  Growable<char> text;
  for (const FileChange& file : shown.files.view()) {
    if (file.change == Change::same) continue;
    text.push(change_letter(file.change));
    text.push('\t');
    append_file_path(text, shown, file);
    text.push('\n');
  }
  if (text.failed()) return false;
  return text.size() == 0 || write_fully(standard_output(), std::as_bytes(text.view()));
}

// Warnings and notes go out whatever happens to stderr: the status still
// tells that there were warnings.
void print_remarks(const ChangeReport& shown) {
  Growable<char> text;
  for (const Remark& note : shown.notes.view()) {
    append_text(text, "note: ");
    text.append(remark_text(shown, note));
    text.push('\n');
  }
  for (const Remark& warning : shown.warnings.view()) {
    append_text(text, "warning: ");
    append_text(text, warning_kind_name(static_cast<WarningKind>(warning.kind)));
    append_text(text, ": ");
    text.append(remark_text(shown, warning));
    text.push('\n');
  }
  if (text.size() > 0 && !text.failed()) {
    (void)write_fully(standard_error(), std::as_bytes(text.view()));
  }
}

int trouble(std::string_view line) {
  write_error_line(line);
  return STATUS_TROUBLE;
}

// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): the one caller names both files
int report_on(File sav, File image, ChangeReport& report) {
  bool no_memory = false;
  if (!read_image(image, report, no_memory)) {
    return trouble(no_memory ? NO_MEMORY : DSK_UNREADABLE);
  }
  std::uint64_t trailing = 0;
  if (!read_sav(sav, report, trailing)) return trouble(SAV_UNREADABLE);
  if (!finish_report(report, trailing)) return trouble(NO_MEMORY);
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
  // images do; not in a static object, whose destructor would be run at
  // exit by the C++ runtime on some processors (ARM's EABI), a library the
  // program otherwise does without.
  void* room = std::malloc(sizeof(ChangeReport));
  int status = STATUS_TROUBLE;
  if (room == nullptr) {
    write_error_line(NO_MEMORY);
  } else {
    auto* report = new (room) ChangeReport;
    status = report_on(sav, image, *report);
    report->~ChangeReport();
    std::free(room);
  }
  close_unwritten(sav);
  close_unwritten(image);
  return status;
}

}  // namespace savtools

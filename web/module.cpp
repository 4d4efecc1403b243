// What the page calls: its two files go in as memory files, and the
// conversions are the programs' own routines, run on those files.  Sizes
// and addresses cross as 32-bit values (the module's memory is 32-bit);
// an image length, which a sector far out can push past that, crosses as
// a double, exact to 2^53.  Everything else the page reads is JSON (an
// export for its address, one for its length) or a file's bytes: an
// export that makes JSON returns 1 when it is there (memory that runs out
// traps, as below).
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "report_json.hpp"
#include "savtools/apply_sav_file.hpp"
#include "savtools/change_report.hpp"
#include "savtools/fat12_writer.hpp"
#include "savtools/make_diff_sav.hpp"
#include "savtools/make_sav_file.hpp"
#include "savtools/memory_files.hpp"
#include "savtools/sav_survey.hpp"

#define SAVTOOLS_EXPORT(name) extern "C" __attribute__((export_name(#name)))

// Where a program with exceptions would throw (memory running out, a
// length past all bounds), the standard library here calls this; its own
// would print first, which would bring in the C library's stdio and the
// system calls a page does not give.  A trap ends the call, and the page
// says that it failed.
#if defined(_LIBCPP_VERSION)
[[noreturn]] void std::__libcpp_verbose_abort(const char* /*format*/, ...) { __builtin_trap(); }
#endif

// The library's own operator new throws std::bad_alloc, and a throw with
// no handler prints before it aborts: the same stdio.  Memory that cannot
// be had traps here instead.
void* operator new(std::size_t bytes) {
  void* room = std::malloc(bytes == 0 ? 1 : bytes);
  if (room == nullptr) __builtin_trap();
  return room;
}
void* operator new[](std::size_t bytes) { return operator new(bytes); }
void operator delete(void* room) noexcept { std::free(room); }
void operator delete(void* room, std::size_t /*bytes*/) noexcept { std::free(room); }
void operator delete[](void* room) noexcept { std::free(room); }
void operator delete[](void* room, std::size_t /*bytes*/) noexcept { std::free(room); }

namespace {

// The paths the conversions are given; any two names would do.
constexpr const char* SAV_PATH = "disk.sav";
constexpr const char* DSK_PATH = "disk.dsk";

// The disk as the page has changed it, and the bytes of one file of the
// disk: one the page puts on it, or one of the merged disk it saves.
constexpr const char* EDITED_PATH = "edited.dsk";
constexpr const char* ONE_FILE_PATH = "file.bin";

enum WebFile : std::uint32_t { sav_file = 0, dsk_file = 1, one_file = 2, edited_file = 3 };

const char* path_of(std::uint32_t file) {
  switch (file) {
    case sav_file:
      return SAV_PATH;
    case one_file:
      return ONE_FILE_PATH;
    case edited_file:
      return EDITED_PATH;
    default:
      return DSK_PATH;
  }
}

savtools::SavSurvey survey;
std::string survey_text;
std::string layout_text;
std::string outcome_text;

// Ends a conversion as its program does, and keeps how it ended, with the
// line the program printed, as JSON.  Only the two I/O failures print a
// line; after any other, the last one is an earlier conversion's.
int answer(savtools::Outcome outcome) {
  static_cast<void>(savtools::finish_conversion(outcome));
  const bool printed =
      outcome == savtools::Outcome::read_failed || outcome == savtools::Outcome::write_failed;
  savtools::outcome_json(outcome, printed ? savtools::last_error_line() : "", outcome_text);
  return 1;
}

savtools::ChangeReport report;
std::string report_text;

// The disk the page changes: the merged disk of the last report, as long
// as a floppy at most, changed by the FAT12 writer.
std::array<std::byte, savtools::MAX_DISK_BYTES> edited_disk;
std::uint64_t edited_length = 0;
std::string edit_text;
// Names and paths from the page, in UTF-8: a folder's, then a name's.
std::array<char, 4096> text_room;

savtools::WritableDisk writable_disk() {
  return {std::span<std::byte, savtools::MAX_DISK_BYTES>(edited_disk),
          (edited_length + savtools::SECTOR_SIZE - 1) / savtools::SECTOR_SIZE};
}

std::string_view text_at(std::uint32_t start, std::uint32_t length) {
  if (start > text_room.size() || length > text_room.size() - start) return {};
  return {text_room.data() + start, length};
}

savtools::DosTime dos_time(std::uint32_t year, std::uint32_t month, std::uint32_t day,
                           std::uint32_t hour, std::uint32_t minute, std::uint32_t second) {
  return {year, month, day, hour, minute, second};
}

// Where the changed disk ends: where the merged disk did, or, where a
// cluster in use lies past that, where its file system does.  An image cut
// short of its file system has free clusters with no bytes in it; a file
// put there is on the changed disk only if the disk reaches that far, and
// diff2log then records those sectors, and those after them, so that the
// disk it gives is whole.
std::uint64_t edited_end() {
  const savtools::DiskBytes disk(edited_disk.data(), savtools::MAX_DISK_BYTES);
  savtools::Fat12Layout layout;
  if (!savtools::find_fat12_layout(disk, writable_disk().sectors, layout)) return edited_length;
  for (std::uint32_t c = 2; c < layout.clusters + 2; ++c) {
    const std::uint64_t past = std::uint64_t{savtools::first_sector_of(layout, c)} +
                               layout.sectors_per_cluster;
    if (past * savtools::SECTOR_SIZE > edited_length && savtools::fat12_cell(disk, layout, c) != 0) {
      const std::uint64_t whole = std::uint64_t{layout.total_sectors} * savtools::SECTOR_SIZE;
      return std::min<std::uint64_t>(std::max(whole, past * savtools::SECTOR_SIZE),
                                     savtools::MAX_DISK_BYTES);
    }
  }
  return edited_length;
}

// The change's outcome as JSON, for the page.
int edit_outcome(const savtools::EditResult& result) {
  savtools::edit_result_json(result, edit_text);
  return 1;
}

}  // namespace

// Room for a file of SIZE bytes that may grow to CAPACITY; its address
// for the page to fill, or 0 when the memory cannot be had.
SAVTOOLS_EXPORT(savtools_create_file)
std::byte* create_file(std::uint32_t file, std::uint32_t size, std::uint32_t capacity) {
  return savtools::create_memory_file(path_of(file), size, capacity).data();
}

SAVTOOLS_EXPORT(savtools_file_data)
const std::byte* file_data(std::uint32_t file) {
  return savtools::memory_file_bytes(path_of(file)).data();
}

SAVTOOLS_EXPORT(savtools_file_size)
std::uint32_t file_size(std::uint32_t file) {
  return static_cast<std::uint32_t>(savtools::memory_file_bytes(path_of(file)).size());
}

SAVTOOLS_EXPORT(savtools_remove_files)
void remove_files() { savtools::remove_memory_files(); }

// log2img: the sav file applied to the image; its outcome at
// savtools_outcome_json.
SAVTOOLS_EXPORT(savtools_apply)
int apply() { return answer(savtools::apply_sav_file_outcome(SAV_PATH, DSK_PATH)); }

// img2log: the image captured into a new sav file, made with room for all
// it writes; its outcome at savtools_outcome_json.
SAVTOOLS_EXPORT(savtools_capture)
int capture() {
  // Without the room, the file grows as it is written.
  static_cast<void>(savtools::create_memory_file(SAV_PATH, 0, savtools::CAPTURE_WRITE_BYTES));
  return answer(savtools::make_sav_file_outcome(DSK_PATH, SAV_PATH));
}

// How the last conversion ended: {"outcome", "message"}.
SAVTOOLS_EXPORT(savtools_outcome_json)
const char* outcome_json() { return outcome_text.data(); }

SAVTOOLS_EXPORT(savtools_outcome_json_length)
std::uint32_t outcome_json_length() { return static_cast<std::uint32_t>(outcome_text.size()); }

// The record layout and the map's disk, for the page's map, words and
// reads (report_json.hpp tells its shape).  Made when first asked for.
SAVTOOLS_EXPORT(savtools_layout_json)
const char* layout_json() {
  if (layout_text.empty()) savtools::layout_json(layout_text);
  return layout_text.data();
}

SAVTOOLS_EXPORT(savtools_layout_json_length)
std::uint32_t layout_json_length() {
  if (layout_text.empty()) savtools::layout_json(layout_text);
  return static_cast<std::uint32_t>(layout_text.size());
}

// Surveys the sav file in memory, as JSON at savtools_survey_json.
SAVTOOLS_EXPORT(savtools_survey)
int survey_sav_file() {
  savtools::survey_sav(savtools::memory_file_bytes(SAV_PATH), survey);
  savtools::survey_json(survey, survey_text);
  return 1;
}

// The last survey, with what log2img makes of the records (report_json.hpp
// tells its shape).
SAVTOOLS_EXPORT(savtools_survey_json)
const char* survey_json() { return survey_text.data(); }

SAVTOOLS_EXPORT(savtools_survey_json_length)
std::uint32_t survey_json_length() { return static_cast<std::uint32_t>(survey_text.size()); }

// The change report of the sav file in memory (possibly empty or missing:
// then the image's alone) and the image in memory, of which the page
// hands in at least the first 16 MiB, with its true size; as JSON at
// savtools_report_json.
SAVTOOLS_EXPORT(savtools_report)
int make_report(double image_size) {
  const auto image = savtools::memory_file_bytes(DSK_PATH);
  const auto sav = savtools::memory_file_bytes(SAV_PATH);
  savtools::start_report(report, image, static_cast<std::uint64_t>(image_size));
  savtools::finish_report(report, savtools::add_sav_bytes(report, sav));
  savtools::report_json(report, report_text);
  return 1;
}

// File INDEX of the last report (its place in "files") as it is on the
// merged disk, as the one file (savtools_file_data(2)): its readable
// bytes, from its sectors in order, each the sav file's last record for it
// or else the image's bytes, as log2img would leave them.  A file lies in
// the first 2.88 MB, which is all the report keeps, whatever the length
// of the image.  1 when they are there; 2 when the file runs past the
// merged image's end (an image cut short), 0 when memory ran out.
SAVTOOLS_EXPORT(savtools_merged_file)
int merged_file(std::uint32_t index) {
  if (report.image == nullptr || index >= report.files.size()) return 0;
  const savtools::FileChange& file = report.files[index];
  std::uint64_t end = report.image_size;
  if (report.records > 0) {
    end = std::max(end, savtools::sector_offset(report.largest_sector) + savtools::SECTOR_SIZE);
  }
  // No more than the sectors of a floppy, which fits a size_t.
  const auto length = static_cast<std::size_t>(savtools::readable_bytes(report, file));
  const auto sectors = savtools::file_sectors(report, file);
  const auto bytes = savtools::create_memory_file(ONE_FILE_PATH, length, length);
  if (bytes.size() != length) return 0;
  for (std::size_t done = 0, i = 0; done < length; done += savtools::SECTOR_SIZE, ++i) {
    const std::size_t part = std::min(savtools::SECTOR_SIZE, length - done);
    const std::byte* merged = savtools::merged_disk_sector(report, sectors[i]);
    if (merged == nullptr || savtools::sector_offset(sectors[i]) + part > end) return 2;
    std::copy(merged, merged + part, bytes.begin() + static_cast<std::ptrdiff_t>(done));
  }
  return 1;
}

// The last report as UTF-8 JSON (all ASCII), of the shape
// {"filesystem", "note"?, "image": {"blank", "like_sav"}, "files":
// [{"path", "change", "before", "after", "damage", "readable", "sectors"}],
// "areas": {"boot", "fats", "directories", "unowned"}, "warnings":
// [{"kind", "text"}], "notes": [{"kind", "text"}]}.  The image is blank
// when empty or every byte zero, like_sav when it reads as a sav file's
// records; a file's readable bytes are those savtools_merged_file gives.
SAVTOOLS_EXPORT(savtools_report_json)
const char* report_json() { return report_text.data(); }

SAVTOOLS_EXPORT(savtools_report_json_length)
std::uint32_t report_json_length() { return static_cast<std::uint32_t>(report_text.size()); }

// ---- Putting files onto the disk --------------------------------------

// Room for the page's names and paths: 4 KB of UTF-8.
SAVTOOLS_EXPORT(savtools_text_room)
char* text_room_data() { return text_room.data(); }

// Starts changing the merged disk of the last report.  1 when the disk
// can be changed; 2 when it is longer than any floppy (a sav file that
// lengthens it so, or an image that is no floppy); 0 with no report.
SAVTOOLS_EXPORT(savtools_edit_begin)
int edit_begin() {
  if (report.image == nullptr) return 0;
  std::uint64_t length = report.image_size;
  if (report.records_past_table > 0) return 2;
  for (std::uint32_t s = 0; s < savtools::MAX_DISK_SECTORS; ++s) {
    if (report.records_for[s] != 0) {
      length = std::max<std::uint64_t>(length, savtools::sector_offset(s) + savtools::SECTOR_SIZE);
    }
  }
  if (length > savtools::MAX_DISK_BYTES) return 2;
  edited_length = length;
  for (std::uint32_t s = 0; s < savtools::MAX_DISK_SECTORS; ++s) {
    const std::byte* merged = savtools::merged_disk_sector(report, s);
    std::copy(merged, merged + savtools::SECTOR_SIZE,
              edited_disk.begin() + static_cast<std::ptrdiff_t>(savtools::sector_offset(s)));
  }
  // Past the merged disk's end the image is zeros, as a file read is.
  std::fill(edited_disk.begin() + static_cast<std::ptrdiff_t>(edited_length), edited_disk.end(),
            std::byte{0});
  return 1;
}

// The name a file of the computer would get in a folder: its JSON.
SAVTOOLS_EXPORT(savtools_edit_map_name)
int edit_map_name(std::uint32_t folder_length, std::uint32_t name_length) {
  return edit_outcome(savtools::map_file_name(writable_disk(), text_at(0, folder_length),
                                              text_at(folder_length, name_length)));
}

// Puts the bytes of the put file into a folder under a name.
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): the page names each
SAVTOOLS_EXPORT(savtools_edit_put)
int edit_put(std::uint32_t folder_length, std::uint32_t name_length, std::uint32_t year,
             std::uint32_t month, std::uint32_t day, std::uint32_t hour, std::uint32_t minute,
             std::uint32_t second) {
  return edit_outcome(savtools::put_file(writable_disk(), text_at(0, folder_length),
                                         text_at(folder_length, name_length),
                                         savtools::memory_file_bytes(ONE_FILE_PATH),
                                         dos_time(year, month, day, hour, minute, second)));
}

// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): the page names each
SAVTOOLS_EXPORT(savtools_edit_make_folder)
int edit_make_folder(std::uint32_t parent_length, std::uint32_t name_length, std::uint32_t year,
                     std::uint32_t month, std::uint32_t day, std::uint32_t hour,
                     std::uint32_t minute, std::uint32_t second) {
  return edit_outcome(savtools::make_folder(writable_disk(), text_at(0, parent_length),
                                            text_at(parent_length, name_length),
                                            dos_time(year, month, day, hour, minute, second)));
}

SAVTOOLS_EXPORT(savtools_edit_delete)
int edit_delete(std::uint32_t path_length) {
  return edit_outcome(savtools::delete_entry(writable_disk(), text_at(0, path_length)));
}

// What the page offers of the disk as it stands (after savtools_edit_begin
// and the changes since): whether the writer would change it at all, the
// bytes free, and the folders a file can go into, as JSON at
// savtools_edit_json: {"outcome", "text", "free", "folders": [paths]}.
SAVTOOLS_EXPORT(savtools_edit_disk)
int edit_disk() {
  // The writer's own check, through a change that writes nothing.
  const savtools::EditResult result = savtools::map_file_name(writable_disk(), "", "");
  static savtools::FatListing listing;
  const savtools::DiskBytes disk(edited_disk.data(), savtools::MAX_DISK_BYTES);
  const bool open = result.outcome == savtools::EditOutcome::done;
  if (open) {
    savtools::read_fat12(disk, writable_disk().sectors, listing);
  } else {
    listing = savtools::FatListing{};
  }
  savtools::disk_edit_json(result, listing, edit_text);
  return 1;
}

// The last change's outcome as UTF-8 JSON (all ASCII), of the shape
// {"outcome", "text", "name", "changed", "replaces", "free", "needed"}.
SAVTOOLS_EXPORT(savtools_edit_json)
const char* edit_json() { return edit_text.data(); }

SAVTOOLS_EXPORT(savtools_edit_json_length)
std::uint32_t edit_json_length() { return static_cast<std::uint32_t>(edit_text.size()); }

// The changed disk as the edited file (its bytes: savtools_file_data(3)),
// and the sav file that turns the chosen image into it, as diff2log makes
// it, in place of the sav file; diff2log's outcome at savtools_outcome_json.
SAVTOOLS_EXPORT(savtools_edit_finish)
int edit_finish() {
  // At most MAX_DISK_BYTES (edit_begin saw to it, and so does this), which
  // fits a size_t.
  const auto length = static_cast<std::size_t>(edited_end());
  const auto edited = savtools::create_memory_file(EDITED_PATH, length, length);
  if (edited.size() != length) return answer(savtools::Outcome::write_failed);
  std::copy(edited_disk.begin(), edited_disk.begin() + static_cast<std::ptrdiff_t>(length),
            edited.begin());
  return answer(savtools::make_diff_sav_outcome(DSK_PATH, EDITED_PATH, SAV_PATH));
}

// What the page calls: its two files go in as memory files, and the
// conversions are the programs' own routines, run on those files.  Sizes
// and addresses cross as 32-bit values (the module's memory is 32-bit);
// an image length, which a sector far out can push past that, crosses as
// a double, exact to 2^53.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <type_traits>

#include "report_json.hpp"
#include "savtools/apply_sav_file.hpp"
#include "savtools/change_report.hpp"
#include "savtools/make_sav_file.hpp"
#include "savtools/memory_files.hpp"
#include "savtools/sav_survey.hpp"

#define SAVTOOLS_EXPORT(name) extern "C" __attribute__((export_name(#name)))

namespace {

// The paths the conversions are given; any two names would do.
constexpr const char* SAV_PATH = "disk.sav";
constexpr const char* DSK_PATH = "disk.dsk";

enum WebFile : std::uint32_t { sav_file = 0, dsk_file = 1 };

const char* path_of(std::uint32_t file) { return file == sav_file ? SAV_PATH : DSK_PATH; }

savtools::SavSurvey survey;

// The survey as the page reads it: 32-bit words, the counts and then the
// five totals in the order of SavSurvey, with nothing between.
using Word = std::uint32_t;
static_assert(std::is_standard_layout_v<savtools::SavSurvey>);
static_assert(sizeof(survey.counts) == savtools::IMAGE_SECTORS * sizeof(Word));
static_assert(offsetof(savtools::SavSurvey, records) == sizeof(survey.counts));
static_assert(offsetof(savtools::SavSurvey, distinct_sectors) == sizeof(survey.counts) + 1 * sizeof(Word));
static_assert(offsetof(savtools::SavSurvey, past_disk) == sizeof(survey.counts) + 2 * sizeof(Word));
static_assert(offsetof(savtools::SavSurvey, largest_sector) == sizeof(survey.counts) + 3 * sizeof(Word));
static_assert(offsetof(savtools::SavSurvey, trailing_bytes) == sizeof(survey.counts) + 4 * sizeof(Word));
static_assert(sizeof(savtools::SavSurvey) == sizeof(survey.counts) + 5 * sizeof(Word));

// How a conversion ended, as the page is given it: Outcome's values,
// fixed here because the script names them by number.
static_assert(static_cast<int>(savtools::Outcome::done) == 0);
static_assert(static_cast<int>(savtools::Outcome::not_opened) == 1);
static_assert(static_cast<int>(savtools::Outcome::refused) == 2);
static_assert(static_cast<int>(savtools::Outcome::read_failed) == 3);
static_assert(static_cast<int>(savtools::Outcome::write_failed) == 4);

// Runs a conversion as its program does (its message kept for the page)
// and gives how it ended.
int outcome_of(savtools::Outcome outcome) {
  static_cast<void>(savtools::finish_conversion(outcome));
  return static_cast<int>(outcome);
}

savtools::ChangeReport report;
savtools::Growable<char> report_text;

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

// log2img: the sav file applied to the image.  Returns its outcome.
SAVTOOLS_EXPORT(savtools_apply)
int apply() { return outcome_of(savtools::apply_sav_file_outcome(SAV_PATH, DSK_PATH)); }

// img2log: the image captured into a new sav file, made with room for all
// it writes.  Returns its outcome.
SAVTOOLS_EXPORT(savtools_capture)
int capture() {
  // Without the room, the file grows as it is written.
  static_cast<void>(savtools::create_memory_file(SAV_PATH, 0, savtools::CAPTURE_WRITE_BYTES));
  return outcome_of(savtools::make_sav_file_outcome(DSK_PATH, SAV_PATH));
}

// The layout, for the page's words and reads: sizes of a sector, of a
// record and of its header, the sectors of a 720 KB disk, and the most of
// an image that a capture reads.
SAVTOOLS_EXPORT(savtools_sector_size)
std::uint32_t sector_size() { return savtools::SECTOR_SIZE; }

SAVTOOLS_EXPORT(savtools_record_size)
std::uint32_t record_size() { return savtools::RECORD_SIZE; }

SAVTOOLS_EXPORT(savtools_header_size)
std::uint32_t header_size() { return savtools::HEADER_SIZE; }

SAVTOOLS_EXPORT(savtools_image_sectors)
std::uint32_t image_sectors() { return savtools::IMAGE_SECTORS; }

SAVTOOLS_EXPORT(savtools_capture_read_size)
std::uint32_t capture_read_size() { return savtools::CAPTURE_READ_BYTES; }

// The conversion's message ("Read error.", "Write error."), if it printed one.
SAVTOOLS_EXPORT(savtools_message)
const char* message() { return savtools::last_error_line().data(); }

SAVTOOLS_EXPORT(savtools_message_length)
std::uint32_t message_length() {
  return static_cast<std::uint32_t>(savtools::last_error_line().size());
}

// Surveys the sav file in memory; 1 when done, 0 when memory ran out.
SAVTOOLS_EXPORT(savtools_survey)
int survey_sav_file() {
  return savtools::survey_sav(savtools::memory_file_bytes(SAV_PATH), survey) ? 1 : 0;
}

// The 1440 counts of the last survey, then its five totals, as 32-bit
// words in the order of SavSurvey.
SAVTOOLS_EXPORT(savtools_survey_result)
const savtools::SavSurvey* survey_result() { return &survey; }

SAVTOOLS_EXPORT(savtools_image_size_after)
double image_size_after(double image_size) {
  return static_cast<double>(
      savtools::image_size_after(survey, static_cast<std::uint64_t>(image_size)));
}

// The change report of the sav file in memory (possibly empty or missing:
// then the image's alone) and the image in memory, of which the page
// hands in at least the first 16 MiB, with its true size.  1 when done,
// 0 when memory ran out.
SAVTOOLS_EXPORT(savtools_report)
int make_report(double image_size) {
  const auto image = savtools::memory_file_bytes(DSK_PATH);
  const auto sav = savtools::memory_file_bytes(SAV_PATH);
  if (!savtools::start_report(report, image, static_cast<std::uint64_t>(image_size))) return 0;
  savtools::add_sav_bytes(report, sav);
  if (!savtools::finish_report(report, sav.size() % savtools::RECORD_SIZE)) return 0;
  return savtools::report_json(report, report_text) ? 1 : 0;
}

// What the last report found of the image itself: bit 0, it is blank
// (empty, or every byte zero); bit 1, it reads as a sav file's records.
// The page words its warnings by them.
SAVTOOLS_EXPORT(savtools_report_image_flags)
std::uint32_t report_image_flags() {
  return (report.image_blank ? 1U : 0U) | (report.image_like_sav ? 2U : 0U);
}

// Sector SECTOR of the merged disk as the last report holds it: the sav
// file's last record for it, else the image's bytes (zeros past its end),
// as log2img would leave it.  Null past the largest floppy, which is all
// the report keeps.  The page cuts a file of the merged disk from these,
// whatever the length of the image.
SAVTOOLS_EXPORT(savtools_merged_sector)
const std::byte* merged_sector(std::uint32_t sector) {
  return savtools::merged_disk_sector(report, sector);
}

// The last report as UTF-8 JSON (all ASCII), of the shape
// {"filesystem", "note"?, "files": [{"path", "change", "before", "after",
// "damage", "sectors"}], "areas": {"boot", "fats", "directories",
// "unowned"}, "warnings": [{"kind", "text"}], "notes": [{"kind", "text"}]}.
SAVTOOLS_EXPORT(savtools_report_json)
const char* report_json() { return report_text.view().data(); }

SAVTOOLS_EXPORT(savtools_report_json_length)
std::uint32_t report_json_length() { return static_cast<std::uint32_t>(report_text.size()); }

// What the web page reads of its module, as JSON.  Every string in it is
// ASCII: names were escaped when they were read, and the sentences and
// messages are ours.
#include "report_json.hpp"

#include <algorithm>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "savtools/fat12.hpp"
#include "savtools/make_sav_file.hpp"
#include "savtools/report_texts.hpp"
#include "savtools/sav_format.hpp"

namespace savtools {

namespace {

// Quotes and backslashes escaped as JSON asks; nothing else in our
// strings needs it.
void put_string(std::string& json, std::string_view text) {
  // Each quote or backslash gets a backslash before it and every other byte is copied as it is:
  // the text a"b comes out as "a\"b", quotes included.
  json += '"';
  for (const char c : text) {
    if (c == '"' || c == '\\') json += '\\';
    json += c;
  }
  json += '"';
}

void put_bool(std::string& json, bool value) { json += value ? "true" : "false"; }

// Numbers under their names, in one loop rather than a call each: each
// after ", ", but the first when FIRST.
struct NumberField {
  std::string_view name;
  std::uint64_t value;
};

// FIRST is a copy, cleared after the first field, so only that field goes without a leading comma:
// fields {a, 1} and {b, 2} with FIRST true give "a": 1, "b": 2. survey_json passes false because
// its counts come before them; layout_json passes true because they open the object.
void put_numbers(std::string& json, std::span<const NumberField> fields, bool first) {
  for (const NumberField& field : fields) {
    json += first ? "\"" : ", \"";
    first = false;
    json += field.name;
    json += "\": ";
    json += std::to_string(field.value);
  }
}

// An absent entry becomes null rather than 0, so the page can tell it from an entry of size 0.
void put_size(std::string& json, bool exists, std::uint32_t size) {
  if (exists) {
    json += std::to_string(size);
  } else {
    json += "null";
  }
}

// The map's disk, whose sectors the survey counts: a 720 KB floppy.
constexpr std::uint32_t MAP_TRACKS = 80;
constexpr std::uint32_t MAP_SIDES = 2;
constexpr std::uint32_t MAP_SECTORS_PER_TRACK = 9;
// Ties the map's geometry to IMAGE_SECTORS (80 × 2 × 9 = 1440), so a change to either fails to
// compile rather than giving the page a map of another size.
static_assert(MAP_TRACKS * MAP_SIDES * MAP_SECTORS_PER_TRACK == IMAGE_SECTORS);

std::string_view outcome_name(Outcome outcome) {
  switch (outcome) {
    case Outcome::done:
      return "done";
    case Outcome::not_opened:
      return "not-opened";
    case Outcome::refused:
      return "refused";
    case Outcome::read_failed:
      return "read-failed";
    case Outcome::write_failed:
      return "write-failed";
  }
  // Reached only by a value outside the enumerators, which is reported as a write failure.
  return "write-failed";
}

void put_file(std::string& json, const ChangeReport& report, const FileChange& file) {
  // Either entry may be null; put_size then writes null for that side, and the ternaries pass 0
  // only so as never to read through the null.
  const ListedEntry* before = entry_before(report, file);
  const ListedEntry* after = entry_after(report, file);
  std::string path;
  append_file_path(path, report, file);
  json += "{\"path\": ";
  put_string(json, path);
  json += ", \"change\": ";
  put_string(json, change_name(file.change));
  json += ", \"before\": ";
  put_size(json, before != nullptr, before == nullptr ? 0 : before->size);
  json += ", \"after\": ";
  put_size(json, after != nullptr, after == nullptr ? 0 : after->size);
  json += ", \"damage\": ";
  // A file with no damage gets null rather than an empty string.
  const Damage damage = file_damage(report, file);
  if (damage == Damage::none) {
    json += "null";
  } else {
    put_string(json, damage_text(damage));
  }
  json += ", \"readable\": ";
  // The size from the after entry, capped at what the file's sectors can hold; see readable_bytes
  // below.
  json += std::to_string(readable_bytes(report, file));
  json += ", \"sectors\": [";
  const auto sectors = file_sectors(report, file);
  for (std::size_t i = 0; i < sectors.size(); ++i) {
    if (i > 0) json += ", ";
    json += std::to_string(sectors[i]);
  }
  json += "]}";
}

// Warnings or notes: [{"kind", "text"}].
template <class Kind>
void put_remarks(std::string& json, const ChangeReport& report, const std::vector<Remark>& list,
                 std::string_view (*kind_name)(Kind)) {
  // kind_name turns the stored kind, cast to Kind, into its name, so one template serves both
  // warnings and notes, each with its own naming function.
  json += "[";
  for (std::size_t i = 0; i < list.size(); ++i) {
    const Remark& remark = list[i];
    if (i > 0) json += ", ";
    json += "{\"kind\": ";
    put_string(json, kind_name(static_cast<Kind>(remark.kind)));
    json += ", \"text\": ";
    put_string(json, remark_text(report, remark));
    json += "}";
  }
  json += "]";
}

}  // namespace

void report_json(const ChangeReport& report, std::string& json) {
  // Cleared first, so each call rebuilds the whole string instead of adding to the last report.
  json.clear();
  json += "{\"filesystem\": ";
  put_bool(json, report.file_system);
  // The note key is present only when no file system was found, so the page has to treat it as
  // optional.
  if (!report.file_system) {
    json += ", \"note\": ";
    put_string(json, NO_FILE_SYSTEM_NOTE);
  }
  json += ", \"image\": {\"blank\": ";
  put_bool(json, report.image_blank);
  json += ", \"like_sav\": ";
  put_bool(json, report.image_like_sav);
  json += "}, \"files\": [";
  for (std::size_t i = 0; i < report.files.size(); ++i) {
    if (i > 0) json += ", ";
    put_file(json, report, report.files[i]);
  }
  json += "], \"areas\": {\"boot\": ";
  put_bool(json, report.writes_boot);
  json += ", \"fats\": ";
  put_bool(json, report.writes_fats);
  json += ", \"directories\": ";
  put_bool(json, report.writes_folders);
  json += ", \"unowned\": ";
  json += std::to_string(report.unowned_sectors);
  json += "}, \"warnings\": ";
  put_remarks(json, report, report.warnings, warning_kind_name);
  json += ", \"notes\": ";
  put_remarks(json, report, report.notes, note_kind_name);
  json += "}";
}

// Every key is written whatever the outcome, so the page reads the same shape after a failure as
// after a success.
void edit_result_json(const EditResult& result, std::string& json) {
  json.clear();
  json += "{\"outcome\": ";
  put_string(json, edit_outcome_name(result.outcome));
  json += ", \"text\": ";
  put_string(json, edit_outcome_text(result.outcome));
  std::string name;
  append_mapped_name(name, result.mapped);
  json += ", \"name\": ";
  put_string(json, name);
  json += ", \"changed\": ";
  put_bool(json, result.mapped.changed);
  json += ", \"replaces\": ";
  put_bool(json, result.mapped.replaces);
  json += ", \"free\": ";
  json += std::to_string(result.bytes_free);
  json += ", \"needed\": ";
  json += std::to_string(result.bytes_needed);
  json += "}";
}

void disk_edit_json(const EditResult& check, const FatListing& listing, std::string& json) {
  // Assigning the opening text clears what the string held before.
  json = "{\"outcome\": ";
  put_string(json, edit_outcome_name(check.outcome));
  json += ", \"text\": ";
  put_string(json, edit_outcome_text(check.outcome));
  json += ", \"free\": " + std::to_string(check.bytes_free) + ", \"folders\": [";
  // Commas are placed by this flag rather than by the index, because skipped entries would leave a
  // leading comma when the first folder is not entry 0.
  bool first = true;
  for (std::uint32_t i = 0; i < listing.entries.size(); ++i) {
    // Entries that are not folders, and folders marked too_deep, are left out of the folders a
    // file can go into.
    if (!listing.entries[i].folder || listing.entries[i].too_deep) continue;
    if (!first) json += ", ";
    std::string path;
    append_path(path, listing, i);
    put_string(json, path);
    first = false;
  }
  json += "]}";
}

void survey_json(const SavSurvey& survey, std::string& json) {
  json.clear();
  // The counts come first and carry no name, which is why put_numbers is told they are not first
  // and starts each total with a comma.
  json += "{\"counts\": [";
  for (std::size_t i = 0; i < survey.counts.size(); ++i) {
    if (i > 0) json += ", ";
    json += std::to_string(survey.counts[i]);
  }
  json += "]";
  const NumberField totals[] = {
      {"records", survey.records},
      {"distinct_sectors", survey.distinct_sectors},
      {"past_disk", survey.past_disk},
      {"largest_sector", survey.largest_sector},
      {"end", image_size_after(survey, 0)},
      {"trailing_bytes", survey.trailing_bytes},
  };
  put_numbers(json, totals, false);
  json += ", \"cut_record\": ";
  put_bool(json, is_cut_record(survey.trailing_bytes));
  json += "}";
}

// The message is empty when the conversion printed no line, as answer in module.cpp passes it.
void outcome_json(Outcome outcome, std::string_view message, std::string& json) {
  json.clear();
  json += "{\"outcome\": ";
  put_string(json, outcome_name(outcome));
  json += ", \"message\": ";
  put_string(json, message);
  json += "}";
}

// Only constants go in, so the text never changes; module.cpp builds it once and reuses it while
// the string is not empty.
void layout_json(std::string& json) {
  json.clear();
  const NumberField sizes[] = {
      {"sector_size", SECTOR_SIZE},
      {"record_size", RECORD_SIZE},
      {"tracks", MAP_TRACKS},
      {"sides", MAP_SIDES},
      {"sectors_per_track", MAP_SECTORS_PER_TRACK},
      {"capture_sectors", IMAGE_SECTORS},
      {"capture_bytes", CAPTURE_READ_BYTES},
      {"largest_disk", MAX_DISK_BYTES},
  };
  json += "{";
  put_numbers(json, sizes, true);
  json += "}";
}

std::uint64_t readable_bytes(const ChangeReport& report, const FileChange& file) {
  const ListedEntry* after = entry_after(report, file);
  if (after == nullptr) return 0;
  // The lesser of the after entry's size and the bytes its sectors span: a size of 3 × SECTOR_SIZE
  // with two sectors listed gives 2 × SECTOR_SIZE. A file with no after entry gives 0.
  return std::min<std::uint64_t>(after->size, file_sectors(report, file).size() * SECTOR_SIZE);
}

}  // namespace savtools

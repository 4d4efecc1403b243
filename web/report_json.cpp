// What the web page reads of its module, as JSON.  Every string in it is
// ASCII: names were escaped when they were read, and the sentences and
// messages are ours.
#include "report_json.hpp"

#include <algorithm>
#include <string_view>

#include "savtools/fat12.hpp"
#include "savtools/make_sav_file.hpp"
#include "savtools/report_texts.hpp"
#include "savtools/sav_format.hpp"

namespace savtools {

namespace {

// Quotes and backslashes escaped as JSON asks; nothing else in our
// strings needs it.
void put_string(Growable<char>& json, std::span<const char> text) {
  json.push('"');
  for (const char c : text) {
    if (c == '"' || c == '\\') json.push('\\');
    json.push(c);
  }
  json.push('"');
}

void put_string(Growable<char>& json, std::string_view text) {
  put_string(json, std::span<const char>(text.data(), text.size()));
}

void put_bool(Growable<char>& json, bool value) { append_text(json, value ? "true" : "false"); }

// Numbers under their names, in one loop rather than a call each: each
// after ", ", but the first when FIRST.
struct NumberField {
  std::string_view name;
  std::uint64_t value;
};

void put_numbers(Growable<char>& json, std::span<const NumberField> fields, bool first) {
  for (const NumberField& field : fields) {
    append_text(json, first ? "\"" : ", \"");
    first = false;
    append_text(json, field.name);
    append_text(json, "\": ");
    append_number(json, field.value);
  }
}

void put_size(Growable<char>& json, bool exists, std::uint32_t size) {
  if (exists) {
    append_number(json, size);
  } else {
    append_text(json, "null");
  }
}

// The map's disk, whose sectors the survey counts: a 720 KB floppy.
constexpr std::uint32_t MAP_TRACKS = 80;
constexpr std::uint32_t MAP_SIDES = 2;
constexpr std::uint32_t MAP_SECTORS_PER_TRACK = 9;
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
  return "write-failed";
}

void put_file(Growable<char>& json, const ChangeReport& report, const FileChange& file) {
  const ListedEntry* before = entry_before(report, file);
  const ListedEntry* after = entry_after(report, file);
  Growable<char> path;
  append_file_path(path, report, file);
  append_text(json, "{\"path\": ");
  put_string(json, path.view());
  append_text(json, ", \"change\": ");
  put_string(json, change_name(file.change));
  append_text(json, ", \"before\": ");
  put_size(json, before != nullptr, before == nullptr ? 0 : before->size);
  append_text(json, ", \"after\": ");
  put_size(json, after != nullptr, after == nullptr ? 0 : after->size);
  append_text(json, ", \"damage\": ");
  const Damage damage = file_damage(report, file);
  if (damage == Damage::none) {
    append_text(json, "null");
  } else {
    put_string(json, damage_text(damage));
  }
  append_text(json, ", \"readable\": ");
  append_number(json, readable_bytes(report, file));
  append_text(json, ", \"sectors\": [");
  const auto sectors = file_sectors(report, file);
  for (std::size_t i = 0; i < sectors.size(); ++i) {
    if (i > 0) append_text(json, ", ");
    append_number(json, sectors[i]);
  }
  append_text(json, "]}");
}

// Warnings or notes: [{"kind", "text"}].
template <class Kind>
void put_remarks(Growable<char>& json, const ChangeReport& report, const Growable<Remark>& list,
                 std::string_view (*kind_name)(Kind)) {
  append_text(json, "[");
  for (std::size_t i = 0; i < list.size(); ++i) {
    const Remark& remark = list[i];
    if (i > 0) append_text(json, ", ");
    append_text(json, "{\"kind\": ");
    put_string(json, kind_name(static_cast<Kind>(remark.kind)));
    append_text(json, ", \"text\": ");
    put_string(json, remark_text(report, remark));
    append_text(json, "}");
  }
  append_text(json, "]");
}

}  // namespace

bool report_json(const ChangeReport& report, Growable<char>& json) {
  json.clear();
  append_text(json, "{\"filesystem\": ");
  put_bool(json, report.file_system);
  if (!report.file_system) {
    append_text(json, ", \"note\": ");
    put_string(json, NO_FILE_SYSTEM_NOTE);
  }
  append_text(json, ", \"image\": {\"blank\": ");
  put_bool(json, report.image_blank);
  append_text(json, ", \"like_sav\": ");
  put_bool(json, report.image_like_sav);
  append_text(json, "}, \"files\": [");
  for (std::size_t i = 0; i < report.files.size(); ++i) {
    if (i > 0) append_text(json, ", ");
    put_file(json, report, report.files[i]);
  }
  append_text(json, "], \"areas\": {\"boot\": ");
  put_bool(json, report.writes_boot);
  append_text(json, ", \"fats\": ");
  put_bool(json, report.writes_fats);
  append_text(json, ", \"directories\": ");
  put_bool(json, report.writes_folders);
  append_text(json, ", \"unowned\": ");
  append_number(json, report.unowned_sectors);
  append_text(json, "}, \"warnings\": ");
  put_remarks(json, report, report.warnings, warning_kind_name);
  append_text(json, ", \"notes\": ");
  put_remarks(json, report, report.notes, note_kind_name);
  append_text(json, "}");
  return !json.failed();
}

bool edit_result_json(const EditResult& result, Growable<char>& json) {
  json.clear();
  append_text(json, "{\"outcome\": ");
  put_string(json, edit_outcome_name(result.outcome));
  append_text(json, ", \"text\": ");
  put_string(json, edit_outcome_text(result.outcome));
  Growable<char> name;
  append_mapped_name(name, result.mapped);
  append_text(json, ", \"name\": ");
  put_string(json, name.view());
  append_text(json, ", \"changed\": ");
  put_bool(json, result.mapped.changed);
  append_text(json, ", \"replaces\": ");
  put_bool(json, result.mapped.replaces);
  append_text(json, ", \"free\": ");
  append_number(json, result.bytes_free);
  append_text(json, ", \"needed\": ");
  append_number(json, result.bytes_needed);
  append_text(json, "}");
  return !json.failed() && !name.failed();
}

bool survey_json(const SavSurvey& survey, Growable<char>& json) {
  json.clear();
  append_text(json, "{\"counts\": [");
  for (std::size_t i = 0; i < survey.counts.size(); ++i) {
    if (i > 0) append_text(json, ", ");
    append_number(json, survey.counts[i]);
  }
  append_text(json, "]");
  const NumberField totals[] = {
      {"records", survey.records},
      {"distinct_sectors", survey.distinct_sectors},
      {"past_disk", survey.past_disk},
      {"largest_sector", survey.largest_sector},
      {"end", image_size_after(survey, 0)},
      {"trailing_bytes", survey.trailing_bytes},
  };
  put_numbers(json, totals, false);
  // A sector number's worth of bytes or more is a record cut short, on
  // which log2img stops, as apply_sav_file does; fewer it drops.
  append_text(json, ", \"cut_record\": ");
  put_bool(json, survey.trailing_bytes >= HEADER_SIZE);
  append_text(json, "}");
  return !json.failed();
}

bool outcome_json(Outcome outcome, std::string_view message, Growable<char>& json) {
  json.clear();
  append_text(json, "{\"outcome\": ");
  put_string(json, outcome_name(outcome));
  append_text(json, ", \"message\": ");
  put_string(json, message);
  append_text(json, "}");
  return !json.failed();
}

bool layout_json(Growable<char>& json) {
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
  append_text(json, "{");
  put_numbers(json, sizes, true);
  append_text(json, "}");
  return !json.failed();
}

std::uint64_t readable_bytes(const ChangeReport& report, const FileChange& file) {
  const ListedEntry* after = entry_after(report, file);
  if (after == nullptr) return 0;
  return std::min<std::uint64_t>(after->size, file_sectors(report, file).size() * SECTOR_SIZE);
}

}  // namespace savtools

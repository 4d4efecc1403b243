// The report, and the changes of the FAT12 writer, as the web page reads
// them.  Every string in it is ASCII: names were escaped when they were
// read, and the sentences are ours.
#include "report_json.hpp"

#include <string_view>

#include "savtools/report_texts.hpp"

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

void put_size(Growable<char>& json, bool exists, std::uint32_t size) {
  if (exists) {
    append_number(json, size);
  } else {
    append_text(json, "null");
  }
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
  append_text(json, ", \"files\": [");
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

}  // namespace savtools

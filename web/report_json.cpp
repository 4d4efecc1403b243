// The report, and the changes of the FAT12 writer, as the web page reads
// them.  Every string in it is ASCII: names were escaped when they were
// read, and the sentences are ours.
#include "report_json.hpp"

#include <string>
#include <string_view>
#include <vector>

#include "savtools/report_texts.hpp"

namespace savtools {

namespace {

// Quotes and backslashes escaped as JSON asks; nothing else in our
// strings needs it.
void put_string(std::string& json, std::string_view text) {
  json += '"';
  for (const char c : text) {
    if (c == '"' || c == '\\') json += '\\';
    json += c;
  }
  json += '"';
}

void put_bool(std::string& json, bool value) { json += value ? "true" : "false"; }

void put_size(std::string& json, bool exists, std::uint32_t size) {
  if (exists) {
    json += std::to_string(size);
  } else {
    json += "null";
  }
}

void put_file(std::string& json, const ChangeReport& report, const FileChange& file) {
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
  const Damage damage = file_damage(report, file);
  if (damage == Damage::none) {
    json += "null";
  } else {
    put_string(json, damage_text(damage));
  }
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
  json.clear();
  json += "{\"filesystem\": ";
  put_bool(json, report.file_system);
  if (!report.file_system) {
    json += ", \"note\": ";
    put_string(json, NO_FILE_SYSTEM_NOTE);
  }
  json += ", \"files\": [";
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

void disk_edit_json(const EditResult& check, const FatListing& listing, std::uint64_t free_bytes,
                    std::string& json) {
  json = "{\"outcome\": ";
  put_string(json, edit_outcome_name(check.outcome));
  json += ", \"text\": ";
  put_string(json, edit_outcome_text(check.outcome));
  json += ", \"free\": " + std::to_string(free_bytes) + ", \"folders\": [";
  bool first = true;
  for (std::uint32_t i = 0; i < listing.entries.size(); ++i) {
    if (!listing.entries[i].folder || listing.entries[i].too_deep) continue;
    if (!first) json += ", ";
    std::string path;
    append_path(path, listing, i);
    put_string(json, path);
    first = false;
  }
  json += "]}";
}

}  // namespace savtools

// The report as the web page reads it.  Every string in it is ASCII:
// names were escaped when they were read, and the sentences are ours.
#include <string_view>

#include "change_report.hpp"
#include "report_texts.hpp"

namespace savtools {

namespace {

void put(Growable<char>& json, std::string_view text) {
  json.append(std::span<const char>(text.data(), text.size()));
}

void put_number(Growable<char>& json, std::uint64_t value) {
  char digits[20];
  std::size_t count = 0;
  do {
    digits[count++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  while (count > 0) json.push(digits[--count]);
}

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

void put_bool(Growable<char>& json, bool value) { put(json, value ? "true" : "false"); }

void put_size(Growable<char>& json, bool exists, std::uint32_t size) {
  if (exists) {
    put_number(json, size);
  } else {
    put(json, "null");
  }
}

void put_file(Growable<char>& json, const FileChange& file) {
  put(json, "{\"path\": ");
  put_string(json, file.path);
  put(json, ", \"change\": ");
  put_string(json, change_name(file.change));
  put(json, ", \"before\": ");
  put_size(json, file.before_exists, file.before_size);
  put(json, ", \"after\": ");
  put_size(json, file.after_exists, file.after_size);
  put(json, ", \"sectors\": [");
  for (std::size_t i = 0; i < file.sectors.size(); ++i) {
    if (i > 0) put(json, ", ");
    put_number(json, file.sectors[i]);
  }
  put(json, "]}");
}

}  // namespace

bool report_json(const ChangeReport& report, Growable<char>& json) {
  json.clear();
  put(json, "{\"filesystem\": ");
  put_bool(json, report.file_system);
  if (!report.file_system) {
    put(json, ", \"note\": ");
    put_string(json, NO_FILE_SYSTEM_NOTE);
  }
  put(json, ", \"files\": [");
  for (std::size_t i = 0; i < report.files.size(); ++i) {
    if (i > 0) put(json, ", ");
    put_file(json, report.files[i]);
  }
  put(json, "], \"areas\": {\"boot\": ");
  put_bool(json, report.writes_boot);
  put(json, ", \"fats\": ");
  put_bool(json, report.writes_fats);
  put(json, ", \"directories\": ");
  put_bool(json, report.writes_folders);
  put(json, ", \"unowned\": ");
  put_number(json, report.unowned_sectors);
  put(json, "}, \"warnings\": [");
  for (std::size_t i = 0; i < report.warnings.size(); ++i) {
    const Warning& warning = report.warnings[i];
    if (i > 0) put(json, ", ");
    put(json, "{\"kind\": ");
    put_string(json, warning_kind_name(warning.kind));
    put(json, ", \"text\": ");
    put_string(json, warning_text(report, warning));
    put(json, "}");
  }
  put(json, "]}");
  return !json.failed();
}

}  // namespace savtools

// The report as the web page reads it.  Every string in it is ASCII:
// names were escaped when they were read, and the sentences are ours.
#include <string_view>

#include "change_report.hpp"
#include "report_texts.hpp"

namespace savtools {

namespace {

// Quotes and backslashes escaped as JSON asks; nothing else in our
// strings needs it.
void put_string(Growable<char>& json, std::span<const char> text) {
  // Escaping only the quote and the backslash is enough because names arrive already escaped: a
  // name byte 0x05 reaches here as the four characters \x05 and is written as \\x05, so the reader
  // decodes it back to \x05.
  json.push('"');
  for (const char c : text) {
    if (c == '"' || c == '\\') json.push('\\');
    json.push(c);
  }
  json.push('"');
}

// Lets string_view values, such as the sentence constants, go through the same quoting.
void put_string(Growable<char>& json, std::string_view text) {
  put_string(json, std::span<const char>(text.data(), text.size()));
}

void put_bool(Growable<char>& json, bool value) { append_text(json, value ? "true" : "false"); }

// A side where the file does not exist gives null, so a missing file stays distinct from an empty
// one of size 0.
void put_size(Growable<char>& json, bool exists, std::uint32_t size) {
  if (exists) {
    append_number(json, size);
  } else {
    append_text(json, "null");
  }
}

void put_file(Growable<char>& json, const FileChange& file) {
  append_text(json, "{\"path\": ");
  put_string(json, file.path);
  append_text(json, ", \"change\": ");
  put_string(json, change_name(file.change));
  append_text(json, ", \"before\": ");
  put_size(json, file.before_exists, file.before_size);
  append_text(json, ", \"after\": ");
  put_size(json, file.after_exists, file.after_size);
  append_text(json, ", \"sectors\": [");
  // A comma goes before every element but the first, so an empty list comes out as [].
  for (std::size_t i = 0; i < file.sectors.size(); ++i) {
    if (i > 0) append_text(json, ", ");
    append_number(json, file.sectors[i]);
  }
  append_text(json, "]}");
}

}  // namespace

bool report_json(const ChangeReport& report, Growable<char>& json) {
  // Cleared first so the buffer holds only this report, even when it is reused.
  json.clear();
  append_text(json, "{\"filesystem\": ");
  put_bool(json, report.file_system);
  // The note key appears only when no file system was found; otherwise it is left out.
  if (!report.file_system) {
    append_text(json, ", \"note\": ");
    put_string(json, NO_FILE_SYSTEM_NOTE);
  }
  append_text(json, ", \"files\": [");
  for (std::size_t i = 0; i < report.files.size(); ++i) {
    if (i > 0) append_text(json, ", ");
    put_file(json, report.files[i]);
  }
  append_text(json, "], \"areas\": {\"boot\": ");
  put_bool(json, report.writes_boot);
  append_text(json, ", \"fats\": ");
  put_bool(json, report.writes_fats);
  append_text(json, ", \"directories\": ");
  put_bool(json, report.writes_folders);
  append_text(json, ", \"unowned\": ");
  append_number(json, report.unowned_sectors);
  append_text(json, "}, \"warnings\": [");
  for (std::size_t i = 0; i < report.warnings.size(); ++i) {
    const Warning& warning = report.warnings[i];
    if (i > 0) append_text(json, ", ");
    append_text(json, "{\"kind\": ");
    put_string(json, warning_kind_name(warning.kind));
    append_text(json, ", \"text\": ");
    put_string(json, warning_text(report, warning));
    append_text(json, "}");
  }
  append_text(json, "]}");
  // False when any append ran the buffer out of memory.
  return !json.failed();
}

}  // namespace savtools

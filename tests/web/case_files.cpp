// Writes the conversions' case tables (tests/support/*_cases.cpp) into a
// folder as files, so that the page's browser tests run the very rows the
// programs and the routines over memory run:
//
//   FOLDER/index.json             {"log2img": [ROW...], "img2log": [ROW...]}
//   FOLDER/log2img-NN/sav, image, image_after
//   FOLDER/img2log-NN/image, sav
//
// A row of the index holds the case's name, status and message, and the
// paths of its files, relative to FOLDER, under the names of the fields
// they come from ("image" is the image a log2img case starts from).
//
// Usage: savtools_case_files FOLDER
#include <cstddef>
#include <filesystem>
#include <iostream>
#include <span>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "support/file_bytes.hpp"
#include "support/img2log_cases.hpp"
#include "support/log2img_cases.hpp"

namespace savtools::testing {
namespace {

namespace fs = std::filesystem;

// A JSON string: the names are plain text, but nothing in one may end it.
std::string quoted(const std::string& text) {
  std::string json = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') {
      json += '\\';
      json += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      const char* const hex = "0123456789abcdef";
      json += "\\u00";
      json += hex[(c >> 4) & 0xF];
      json += hex[c & 0xF];
    } else {
      json += c;
    }
  }
  return json + "\"";
}

class CaseWriter {
 public:
  explicit CaseWriter(fs::path folder) : folder_(std::move(folder)) {}

  // Makes the folder of row ROW of TABLE ("log2img-01", ...), where the
  // row's files go.
  bool start_row(const std::string& table, std::size_t row) {
    row_ = table + (row + 1 < 10 ? "-0" : "-") + std::to_string(row + 1);
    std::error_code error;
    fs::create_directories(folder_ / row_, error);
    return complain_unless(!error, folder_ / row_);
  }

  // Writes one file of the row and gives its field for the index.
  bool put(const std::string& field, const Bytes& bytes, std::string& json) {
    json += ", " + quoted(field) + ": " + quoted(row_ + "/" + field);
    return write(folder_ / row_ / field, bytes);
  }

  bool write_index(const std::string& json) { return write(folder_ / "index.json", json); }

 private:
  static bool write(const fs::path& path, const Bytes& bytes) {
    const auto* data = reinterpret_cast<const std::byte*>(bytes.data());
    return complain_unless(write_file(path.string(), std::span{data, bytes.size()}), path);
  }

  static bool complain_unless(bool done, const fs::path& path) {
    if (!done) std::cerr << "savtools_case_files: cannot write " << path.string() << '\n';
    return done;
  }

  fs::path folder_;
  std::string row_;
};

std::string row_head(const std::string& name, int status, const std::string& message) {
  return "    {\"name\": " + quoted(name) + ", \"status\": " + std::to_string(status) +
         ", \"message\": " + quoted(message);
}

// The rows of one table as a member of the index, their files written
// into their folders by PUT_FILES.
template <typename Case, typename PutFiles>
bool write_table(CaseWriter& writer, const std::string& table, const std::vector<Case>& cases,
                 const PutFiles& put_files, std::string& json) {
  json = "  " + quoted(table) + ": [\n";
  for (std::size_t row = 0; row < cases.size(); ++row) {
    const Case& c = cases[row];
    std::string entry = row_head(c.name, c.status, c.message);
    if (!writer.start_row(table, row) || !put_files(c, entry)) return false;
    json += entry + (row + 1 < cases.size() ? "},\n" : "}\n");
  }
  json += "  ]";
  return true;
}

bool write_cases(const fs::path& folder) {
  CaseWriter writer(folder);
  const auto log2img_files = [&](const Log2imgCase& c, std::string& entry) {
    if (c.looks_swapped) entry += ", \"swapped\": true";
    return writer.put("sav", c.sav, entry) && writer.put("image", c.image_before, entry) &&
           writer.put("image_after", c.image_after, entry);
  };
  const auto img2log_files = [&](const Img2logCase& c, std::string& entry) {
    return writer.put("image", c.image, entry) && writer.put("sav", c.sav, entry);
  };
  std::string log2img_json;
  std::string img2log_json;
  return write_table(writer, "log2img", log2img_cases(), log2img_files, log2img_json) &&
         write_table(writer, "img2log", img2log_cases(), img2log_files, img2log_json) &&
         writer.write_index("{\n" + log2img_json + ",\n" + img2log_json + "\n}\n");
}

}  // namespace
}  // namespace savtools::testing

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: savtools_case_files FOLDER\n";
    return 2;
  }
  return savtools::testing::write_cases(argv[1]) ? 0 : 1;
}

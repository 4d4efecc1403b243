#include "front_end.hpp"

#include <array>
#include <cstddef>
#include <span>
#include <string_view>

#include "savtools/file_io.hpp"

namespace savtools {

namespace {

int show_usage(const ProgramTexts& texts, int status) {
  write_error_line(texts.banner);
  write_error_line("");
  write_error_line(texts.usage);
  return status;
}

// The same three lines on standard output, asked for with --help: status 0
// once they are out, 2 (and "Write error.") when they cannot be written.
int show_help(const ProgramTexts& texts) {
  std::array<char, 256> text{};
  std::size_t length = 0;
  for (const std::string_view line : {texts.banner, std::string_view(), texts.usage}) {
    for (const char c : line) {
      if (length + 1 < text.size()) text[length++] = c;
    }
    text[length++] = '\n';
  }
  if (write_fully(standard_output(), std::as_bytes(std::span(text.data(), length)))) {
    return STATUS_OK;
  }
  write_error_line(WRITE_ERROR);
  return STATUS_TROUBLE;
}

}  // namespace

int run_front_end(int argc, const char* const* argv, const ProgramTexts& texts,
                  ConversionRoutine convert) {
  prepare_process();
  if (argc < 3) return show_usage(texts, STATUS_FAILURE);
  return convert(argv[1], argv[2]);
}

int run_front_end(int argc, const char* const* argv, const ProgramTexts& texts,
                  TwoInputRoutine convert) {
  prepare_process();
  if (argc < 4) return show_usage(texts, STATUS_FAILURE);
  return convert(argv[1], argv[2], argv[3]);
}

// A report has no output file to mistake for an extra operand, so any
// count but two is a mistake worth saying.  "--help" alone is asked for,
// not a mistake: a file of that name is still read as the second of two
// operands.
int run_report_front_end(int argc, const char* const* argv, const ProgramTexts& texts,
                         ReportRoutine report) {
  prepare_process();
  if (argc == 2 && std::string_view(argv[1]) == "--help") return show_help(texts);
  if (argc != 3) return show_usage(texts, STATUS_TROUBLE);
  return report(argv[1], argv[2]);
}

}  // namespace savtools

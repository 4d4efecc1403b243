#include "savtools/front_end.hpp"

#include "savtools/file_io.hpp"

namespace savtools {

int finish_conversion(Outcome outcome) {
  switch (outcome) {
    case Outcome::done:
      return STATUS_OK;
    case Outcome::not_opened:
    case Outcome::refused:
      return STATUS_FAILURE;
    case Outcome::read_failed:
      write_error_line(READ_ERROR);
      return STATUS_FAILURE;
    case Outcome::write_failed:
      write_error_line(WRITE_ERROR);
      return STATUS_FAILURE;
  }
  return STATUS_FAILURE;
}

namespace {

int show_usage(const ProgramTexts& texts, int status) {
  write_error_line(texts.banner);
  write_error_line("");
  write_error_line(texts.usage);
  return status;
}

}  // namespace

int run_front_end(int argc, const char* const* argv, const ProgramTexts& texts,
                  ConversionRoutine convert) {
  prepare_process();
  if (argc < 3) return show_usage(texts, STATUS_FAILURE);
  return convert(argv[1], argv[2]);
}

// A report has no output file to mistake for an extra operand, so any
// count but two is a mistake worth saying.
int run_report_front_end(int argc, const char* const* argv, const ProgramTexts& texts,
                         ConversionRoutine report) {
  prepare_process();
  if (argc != 3) return show_usage(texts, STATUS_TROUBLE);
  return report(argv[1], argv[2]);
}

}  // namespace savtools

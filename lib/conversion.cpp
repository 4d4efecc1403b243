#include "savtools/conversion.hpp"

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

Outcome open_files(const char* input_path, const char* output_path, OpenMode output_mode,
                   OpenFiles& files) {
  // Compared before either is opened, since opening a FIFO blocks and
  // nothing may change; and again once both are open, since a name can
  // come to mean another file in between.
  if (one_file(input_path, output_path)) return Outcome::refused;
  if (!open_file(input_path, OpenMode::read, files.input)) return Outcome::not_opened;
  if (!open_file(output_path, output_mode, files.output)) {
    close_unwritten(files.input);
    return Outcome::not_opened;
  }
  if (one_file(files.input, files.output)) {
    close_unwritten(files.input);
    close_unwritten(files.output);
    return Outcome::refused;
  }
  return Outcome::done;
}

Outcome close_files(OpenFiles& files, Outcome outcome) {
  close_unwritten(files.input);
  const bool stored = close_output(files.output);
  if (outcome == Outcome::done && !stored) return Outcome::write_failed;
  return outcome;
}

}  // namespace savtools

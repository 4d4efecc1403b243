#include "savtools/conversion.hpp"

namespace savtools {

int run_conversion(const char* input_path, const char* output_path, OpenMode output_mode,
                   ConvertOpenFiles convert) {
  // One file named twice is refused before either is opened: opening a
  // FIFO would block, and nothing may change.  The opened files are
  // compared again by the conversion, since a name can change in between.
  if (name_one_file(input_path, output_path)) return finish_conversion(Outcome::not_opened);
  File input;
  File output;
  if (!open_file(input_path, OpenMode::read, input)) return finish_conversion(Outcome::not_opened);
  if (!open_file(output_path, output_mode, output)) {
    close_input(input);
    return finish_conversion(Outcome::not_opened);
  }
  Outcome outcome = convert(input, output);
  close_input(input);
  const bool stored = close_output(output);
  if (outcome == Outcome::done && !stored) outcome = Outcome::write_failed;
  return finish_conversion(outcome);
}

}  // namespace savtools

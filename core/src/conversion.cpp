#include "savtools/conversion.hpp"

namespace savtools {

int run_conversion(const char* input_path, const char* output_path, OpenMode output_mode,
                   ConvertOpenFiles convert) {
  File input;
  File output;
  if (!open_file(input_path, OpenMode::read, input)) return finish_conversion(Outcome::not_opened);
  if (!open_file(output_path, output_mode, output)) {
    close_input(input);
    return finish_conversion(Outcome::not_opened);
  }
  Outcome outcome = convert(input, output);
  close_input(input);
  const bool closed = close_file(output);
  if (outcome == Outcome::done && !closed) outcome = Outcome::write_failed;
  return finish_conversion(outcome);
}

}  // namespace savtools

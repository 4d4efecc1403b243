#include "savtools/conversion_files.hpp"

#include <cstdint>
#include <optional>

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

// Every name is compared before any file is opened, as above, and the
// open files again once all three are open.
Outcome open_files(const char* first_path, const char* second_path, const char* output_path,
                   OpenMode output_mode, OpenTwoInputs& files) {
  if (one_file(first_path, output_path) || one_file(second_path, output_path)) {
    return Outcome::refused;
  }
  if (!open_file(first_path, OpenMode::read, files.first)) return Outcome::not_opened;
  if (!open_file(second_path, OpenMode::read, files.second)) {
    close_unwritten(files.first);
    return Outcome::not_opened;
  }
  if (!open_file(output_path, output_mode, files.output)) {
    close_unwritten(files.first);
    close_unwritten(files.second);
    return Outcome::not_opened;
  }
  if (one_file(files.first, files.output) || one_file(files.second, files.output)) {
    close_unwritten(files.first);
    close_unwritten(files.second);
    close_unwritten(files.output);
    return Outcome::refused;
  }
  return Outcome::done;
}

Outcome close_files(OpenTwoInputs& files, Outcome outcome) {
  close_unwritten(files.first);
  close_unwritten(files.second);
  const bool stored = close_output(files.output);
  if (outcome == Outcome::done && !stored) return Outcome::write_failed;
  return outcome;
}

bool may_hold_a_longer_input(File output, const char* output_path, File input,
                             std::span<const std::byte> read, bool read_on) {
  const std::optional<std::uint64_t> length = length_of(output);
  if (!length) return true;
  if (*length == STREAM_LENGTH || *length < read.size()) return false;
  std::uint64_t regular_size = 0;
  if (*length == read.size() && !read_on &&
      (read.empty() || regular_file_size(output, regular_size))) {
    return false;
  }
  if (read.empty()) {
    const std::optional<std::uint64_t> input_length = length_of(input);
    return !input_length || *input_length == *length;
  }
  return starts_with(output_path, output, read).value_or(true);
}

}  // namespace savtools

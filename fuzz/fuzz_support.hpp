// What the fuzz targets need around a conversion: scratch files on a
// tmpfs, the conversion's stderr captured, and a way to report a mismatch
// with the model that libFuzzer (or the corpus replay) treats as a crash.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "support/file_bytes.hpp"
#include "support/scratch_dir.hpp"

namespace savtools::fuzz {

// Keeps the real stderr for sanitizer reports and mismatch messages while
// the conversion's own stderr is being captured.  Call once at start-up.
void keep_reports_on_stderr();

// Prints "model mismatch: WHAT" on the real stderr and aborts.
[[noreturn]] void mismatch(const std::string& what);

// The message is built on every call: for one that costs, test and call
// mismatch() instead.
inline void expect(bool holds, const std::string& what) {
  if (!holds) mismatch(what);
}

using testing::ScratchDir;

// Where scratch directories go: $SAVTOOLS_FUZZ_DIR, else /dev/shm, else
// the system's temporary directory.
[[nodiscard]] std::filesystem::path scratch_parent();

// A file's path in a scratch directory, as the conversions take it.
[[nodiscard]] inline std::string path_in(const ScratchDir& scratch, const char* name) {
  return (scratch / name).string();
}

// memcmp, because the checks compare megabytes on every run and the
// element-wise algorithms are slow in the fuzz build's -O1.
[[nodiscard]] bool same_bytes(std::span<const std::byte> a, std::span<const std::byte> b);

// Offset of the first byte that differs, or the shorter length.
[[nodiscard]] std::size_t first_difference(std::span<const std::byte> a,
                                           std::span<const std::byte> b);

using testing::file_exists;
using testing::file_size;
using testing::read_file;
using testing::read_range;
using testing::write_file;

// The routine's status and everything it wrote on stderr.
struct RoutineResult {
  int status;
  std::string message;
};

using Conversion = int (*)(const char*, const char*);

// How a fuzz input has the routine called: as a user normally would, with
// one file given twice (by two names), or with the input file missing.
enum class RoutineCall { normal, one_file, missing_image };

// From the low two bits of a header byte: 1 is one file twice, 2 a missing
// image, anything else a normal call.
RoutineCall routine_call_of(std::byte header);

// A refusal: status 1 and no message.
void check_refused(const RoutineResult& result, const std::string& what);

// Runs the conversion with its stderr sent to a file in `scratch`.
RoutineResult run_captured(const ScratchDir& scratch, Conversion convert,
                           const std::string& input_path, const std::string& output_path);

// The same for diff2log's routine: two inputs, then the output.
using TwoInputConversion = int (*)(const char*, const char*, const char*);
RoutineResult run_captured(const ScratchDir& scratch, TwoInputConversion convert,
                           const std::string& first_path, const std::string& second_path,
                           const std::string& output_path);

// A target's checks of the case it made from an input, one for each way of calling.
template <typename Case>
struct Checks {
  void (*normal)(const Case&, const ScratchDir&);
  void (*one_file)(const Case&, const ScratchDir&);
  void (*missing_image)(const Case&, const ScratchDir&);
};

// Runs the check for the way the case has the routine called, in a fresh
// scratch directory.
template <typename Case>
void check_case(const Case& made, const Checks<Case>& checks) {
  const ScratchDir scratch(scratch_parent());
  switch (made.call) {
    case RoutineCall::normal:
      checks.normal(made, scratch);
      break;
    case RoutineCall::one_file:
      checks.one_file(made, scratch);
      break;
    case RoutineCall::missing_image:
      checks.missing_image(made, scratch);
      break;
  }
}

// Each target's check of one input; LLVMFuzzerTestOneInput, shared by the
// targets, calls it.
void check_input(std::span<const std::byte> input);

}  // namespace savtools::fuzz

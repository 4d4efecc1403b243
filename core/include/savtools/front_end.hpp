// What the programs share at the process boundary: their operands, one
// conversion, an exit status of 0 or 1, and a few fixed texts on stderr.
#pragma once

#include <string_view>

namespace savtools {

inline constexpr int STATUS_OK = 0;
inline constexpr int STATUS_FAILURE = 1;
// savinfo's statuses are diff's: 0 and 1 tell what it found (no warning,
// warnings), 2 that it could not tell.
inline constexpr int STATUS_WARNINGS = 1;
inline constexpr int STATUS_TROUBLE = 2;

inline constexpr std::string_view READ_ERROR = "Read error.";
inline constexpr std::string_view WRITE_ERROR = "Write error.";

// Each program's own lines, kept beside its main.
struct ProgramTexts {
  std::string_view banner;
  std::string_view usage;
};

// How a conversion ended.  Only the two I/O failures carry a message: a
// file that cannot be opened, and a pair of files refused, are reported by
// the exit status alone.
enum class Outcome {
  done,
  not_opened,    // a file could not be opened
  refused,       // one file named twice, or not known to be two files
  read_failed,   // "Read error."
  write_failed,  // "Write error."
};

// The one place where an outcome becomes what the user sees: prints its
// message, if it has one, and gives the exit status.  Each conversion
// routine ends with it.
int finish_conversion(Outcome outcome);

using ConversionRoutine = int (*)(const char* input_path, const char* output_path);

// Runs the conversion on operands 1 and 2, or shows the usage when they
// are missing; operands after the second are ignored.  Returns the status.
int run_front_end(int argc, const char* const* argv, const ProgramTexts& texts,
                  ConversionRoutine convert);

// diff2log's routine: two inputs, then the output.
using TwoInputRoutine = int (*)(const char* first_path, const char* second_path,
                                const char* output_path);

// The same for three operands: the routine runs on operands 1 to 3, or the
// usage is shown when they are missing; operands after the third are
// ignored.
int run_front_end(int argc, const char* const* argv, const ProgramTexts& texts,
                  TwoInputRoutine convert);

// savinfo's front end: exactly two operands, else the usage and status 2;
// "--help" alone puts the usage on standard output, status 0.
int run_report_front_end(int argc, const char* const* argv, const ProgramTexts& texts,
                         ConversionRoutine report);

#ifdef _WIN32
// The same for the operands as Windows gives them, in UTF-16 (wmain):
// names in any script reach the conversion whatever the code page.
int run_front_end(int argc, const wchar_t* const* argv, const ProgramTexts& texts,
                  ConversionRoutine convert);
int run_front_end(int argc, const wchar_t* const* argv, const ProgramTexts& texts,
                  TwoInputRoutine convert);
int run_report_front_end(int argc, const wchar_t* const* argv, const ProgramTexts& texts,
                         ConversionRoutine report);
#endif

}  // namespace savtools

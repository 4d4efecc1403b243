// What the programs share at the process boundary: the operands, the
// usage, and the exit status.
#pragma once

#include <string_view>

#include "savtools/outcome.hpp"

namespace savtools {

// savinfo's statuses are diff's: 0 and 1 tell what it found (no warning,
// warnings), 2 that it could not tell.
inline constexpr int STATUS_WARNINGS = 1;
inline constexpr int STATUS_TROUBLE = 2;

// Each program's own lines, kept beside its main.
struct ProgramTexts {
  std::string_view banner;
  std::string_view usage;
};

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

// savinfo's routine: it reads the sav file and the image, writes neither,
// and gives diff's statuses.
using ReportRoutine = int (*)(const char* sav_path, const char* dsk_path);

// savinfo's front end: exactly two operands, else the usage and status 2;
// "--help" alone puts the usage on standard output, status 0.
int run_report_front_end(int argc, const char* const* argv, const ProgramTexts& texts,
                         ReportRoutine report);

#ifdef _WIN32
// The same for the operands as Windows gives them, in UTF-16 (wmain):
// names in any script reach the conversion whatever the code page.
int run_front_end(int argc, const wchar_t* const* argv, const ProgramTexts& texts,
                  ConversionRoutine convert);
int run_front_end(int argc, const wchar_t* const* argv, const ProgramTexts& texts,
                  TwoInputRoutine convert);
int run_report_front_end(int argc, const wchar_t* const* argv, const ProgramTexts& texts,
                         ReportRoutine report);
#endif

}  // namespace savtools

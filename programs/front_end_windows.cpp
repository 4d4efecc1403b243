// The Windows front end.  Windows hands the operands over in UTF-16, as it
// keeps names, whatever the ANSI code page; they go on in 8 bits (see
// wide_names.hpp) to the front end of every platform, so that usage,
// statuses and messages cannot differ.
#include <algorithm>
#include <array>
#include <cstddef>
#include <string>

#include "front_end.hpp"
#include "savtools/wide_names.hpp"

namespace savtools {

namespace {

// The program's name and the OPERANDS operands it uses, in UTF-8, for
// FRONT_END: the rest are never read, so they need no converting.  ARGC
// goes on as it is, since the front ends count them.
template <std::size_t operands, typename Routine>
int with_narrow_operands(int argc, const wchar_t* const* argv, const ProgramTexts& texts,
                         Routine routine,
                         int (*front_end)(int, const char* const*, const ProgramTexts&, Routine)) {
  constexpr std::size_t used = operands + 1;
  const int given = std::max(argc, 0);
  const std::size_t count = std::min(static_cast<std::size_t>(given), used);
  std::array<std::string, used> narrowed;
  std::array<const char*, used + 1> narrow{};
  for (std::size_t i = 0; i < count; ++i) {
    narrowed[i] = utf8_from_utf16(argv[i]);
    narrow[i] = narrowed[i].c_str();
  }
  return front_end(given, narrow.data(), texts, routine);
}

}  // namespace

int run_front_end(int argc, const wchar_t* const* argv, const ProgramTexts& texts,
                  ConversionRoutine convert) {
  return with_narrow_operands<2, ConversionRoutine>(argc, argv, texts, convert, run_front_end);
}

int run_front_end(int argc, const wchar_t* const* argv, const ProgramTexts& texts,
                  TwoInputRoutine convert) {
  return with_narrow_operands<3, TwoInputRoutine>(argc, argv, texts, convert, run_front_end);
}

int run_report_front_end(int argc, const wchar_t* const* argv, const ProgramTexts& texts,
                         ReportRoutine report) {
  return with_narrow_operands<2, ReportRoutine>(argc, argv, texts, report,
                                                    run_report_front_end);
}

}  // namespace savtools

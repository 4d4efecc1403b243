// The Windows front end.  Windows hands the operands over in UTF-16, as it
// keeps names, whatever the ANSI code page; they go on in 8 bits (see
// wide_names.hpp) to the front end of every platform, so that usage,
// statuses and messages cannot differ.
#include <algorithm>
#include <array>
#include <cstddef>
#include <string>

#include "savtools/front_end.hpp"
#include "wide_names.hpp"

namespace savtools {

int run_front_end(int argc, const wchar_t* const* argv, const ProgramTexts& texts,
                  ConversionRoutine convert) {
  // The program's name and its two operands: the rest are ignored, so
  // they need no converting.
  constexpr std::size_t used = 3;
  const std::size_t count = std::min(static_cast<std::size_t>(std::max(argc, 0)), used);
  std::array<std::string, used> operands;
  std::array<const char*, used + 1> narrow{};
  for (std::size_t i = 0; i < count; ++i) {
    operands[i] = utf8_from_utf16(argv[i]);
    narrow[i] = operands[i].c_str();
  }
  return run_front_end(static_cast<int>(count), narrow.data(), texts, convert);
}

}  // namespace savtools

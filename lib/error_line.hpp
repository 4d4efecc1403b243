// A message and its line end, gathered so that the line goes out in one
// write on every platform.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace savtools {

struct ErrorLine {
  std::array<char, 128> bytes{};  // messages are a line or two long
  std::size_t length = 0;
};

inline ErrorLine make_error_line(std::string_view text) {
  ErrorLine line;
  for (const char c : text) {
    if (line.length + 1 < line.bytes.size()) line.bytes[line.length++] = c;
  }
  line.bytes[line.length++] = '\n';
  return line;
}

}  // namespace savtools

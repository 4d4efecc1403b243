// How a conversion ends, and what the user then sees: an exit status of 0
// or 1, and at most one fixed line on stderr.
#pragma once

#include <string_view>

namespace savtools {

inline constexpr int STATUS_OK = 0;
inline constexpr int STATUS_FAILURE = 1;

inline constexpr std::string_view READ_ERROR = "Read error.";
inline constexpr std::string_view WRITE_ERROR = "Write error.";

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

}  // namespace savtools

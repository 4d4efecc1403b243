#pragma once

#include "savtools/outcome.hpp"

namespace savtools {

// Writes every record of the sav file into the existing image at its
// sector's place.  Returns 0 when every record is in the image and the
// image is stored, else 1 after printing at most one message.
int apply_sav_file(const char* sav_path, const char* dsk_path);

// The same, but it prints nothing and gives how it ended, for a caller
// that must tell the failures apart (the web page, which explains each).
[[nodiscard]] Outcome apply_sav_file_outcome(const char* sav_path, const char* dsk_path);

}  // namespace savtools

#pragma once

namespace savtools {

// Writes a new sav file holding the image's first 1440 sectors in
// ascending order.  Returns 0 when all of them are written, else 1 after
// printing at most one message.
int make_sav_file(const char* dsk_path, const char* sav_path);

}  // namespace savtools

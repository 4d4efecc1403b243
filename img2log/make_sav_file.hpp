#pragma once

namespace savtools {

// Writes a sav file, created or emptied, holding the image's first 1440
// sectors in ascending order.  Returns 0 when all of them are written and
// stored, else 1 after printing at most one message.
int make_sav_file(const char* dsk_path, const char* sav_path);

}  // namespace savtools

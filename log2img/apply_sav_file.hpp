#pragma once

namespace savtools {

// Writes every record of the sav file into the existing image at its
// sector's place.  Returns 0 when every record is in the image and the
// image is stored, else 1 after printing at most one message.
int apply_sav_file(const char* sav_path, const char* dsk_path);

}  // namespace savtools

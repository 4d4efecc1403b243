#pragma once

#include "savtools/outcome.hpp"

namespace savtools {

// Writes a sav file, created or emptied, holding in ascending order a
// record of each sector in which the new image differs from the old one,
// and of each sector of the new image that reaches past the old one's end;
// applied to a copy of the old image, it gives the new one.  An image
// whose length is not a whole number of sectors is read as padded with
// zeros to the next one.  Returns 0 when every such record is written and
// stored, else 1 after printing at most one message.
int make_diff_sav(const char* old_path, const char* new_path, const char* sav_path);

// The same, but it prints nothing and gives how it ended.
[[nodiscard]] Outcome make_diff_sav_outcome(const char* old_path, const char* new_path,
                                            const char* sav_path);

}  // namespace savtools

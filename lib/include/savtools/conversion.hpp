// What both conversions do around their own work: open the input, then
// the output, refusing one file named twice; close the input, then the
// output, whose close is its last write and is checked.
#pragma once

#include "savtools/file_io.hpp"
#include "savtools/outcome.hpp"

namespace savtools {

struct OpenFiles {
  File input;
  File output;
};

// Opens both files; on any outcome but done, nothing is left open.  An
// output opened for write is not emptied here: that waits until it is
// known to be another file than the input.
[[nodiscard]] Outcome open_files(const char* input_path, const char* output_path,
                                 OpenMode output_mode, OpenFiles& files);

// Closes both files and gives the conversion's outcome, which a failure to
// store the output turns into a write error.
[[nodiscard]] Outcome close_files(OpenFiles& files, Outcome outcome);

}  // namespace savtools

// The files of a conversion, around its own work: the inputs opened, then
// the output, refusing one file named twice; the inputs closed, then the
// output, whose close is its last write and is checked.
#pragma once

#include <cstddef>
#include <span>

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

// Two inputs read side by side into one output (diff2log's two images).
// The inputs may be one file; the output may be neither.
struct OpenTwoInputs {
  File first;
  File second;
  File output;
};

// Opens the first input, the second, then the output, refusing an output
// that is either input; on any outcome but done, nothing is left open.
[[nodiscard]] Outcome open_files(const char* first_path, const char* second_path,
                                 const char* output_path, OpenMode output_mode,
                                 OpenTwoInputs& files);

// Closes both inputs, then the output, as close_files above.
[[nodiscard]] Outcome close_files(OpenTwoInputs& files, Outcome outcome);

// Whether the output (named OUTPUT_PATH), about to be emptied and written,
// may be the input (or a longer file that holds it) under a name that no
// comparison traces to it: through a layer that hides it (overlayfs,
// FUSE, a network file system), a loop device, a pipe fed from it.  READ
// is what has been read of the input from its start.  An input read to
// its end survives in what is written over it; emptying the output would
// lose whatever lies past READ.  So an output whose length is known (a
// regular file, a block device), longer than READ and starting with it,
// may hold more of the input, whatever either file is; and so may one
// where any of that cannot be told.  A block device just as long may too:
// unlike a regular file it cannot be emptied, and records, longer than
// the sectors they hold, would not fit.  So may a regular file just as
// long where the input is to be READ_ON, past READ, without its end
// having been seen: being the input, it would then give the records
// written over it as the input's next bytes.  Where nothing was read (the
// input is empty, or its first read failed) there is nothing to compare:
// the output may hold the input only where the input's length is known
// and is the output's.
[[nodiscard]] bool may_hold_a_longer_input(File output, const char* output_path, File input,
                                           std::span<const std::byte> read, bool read_on);

}  // namespace savtools

// The frame both conversions share: open the input, then the output; hand
// both to the conversion; close the input, then the output, whose close is
// its last write and is checked; print the one message and give the status.
#pragma once

#include "savtools/file_io.hpp"
#include "savtools/front_end.hpp"

namespace savtools {

using ConvertOpenFiles = Outcome (*)(File input, File output);

int run_conversion(const char* input_path, const char* output_path, OpenMode output_mode,
                   ConvertOpenFiles convert);

}  // namespace savtools

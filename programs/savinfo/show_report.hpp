#pragma once

namespace savtools {

// savinfo: what the sav file would do to each file of the image, as
// name-status lines on stdout and warnings on stderr.  Opens both files
// read only and writes neither.  Returns 0 (no warning), 1 (warnings) or 2
// (trouble: a file that cannot be read, stdout that cannot be written, or
// no memory), after printing its one line for trouble.
int show_report(const char* sav_path, const char* dsk_path);

}  // namespace savtools

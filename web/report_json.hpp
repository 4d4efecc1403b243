// The change report as the web page reads it.
#pragma once

#include "savtools/change_report.hpp"
#include "savtools/fat12_writer.hpp"
#include "savtools/growable.hpp"

namespace savtools {

// The report as JSON, all ASCII.  False when memory ran out.
[[nodiscard]] bool report_json(const ChangeReport& report, Growable<char>& json);

// A change of the FAT12 writer's, as JSON, all ASCII: {"outcome", "text",
// "name", "changed", "replaces", "free", "needed"}.
[[nodiscard]] bool edit_result_json(const EditResult& result, Growable<char>& json);

}  // namespace savtools

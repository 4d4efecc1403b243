// The change report as the web page reads it.
#pragma once

#include "savtools/change_report.hpp"
#include "savtools/growable.hpp"

namespace savtools {

// The report as JSON, all ASCII.  False when memory ran out.
[[nodiscard]] bool report_json(const ChangeReport& report, Growable<char>& json);

}  // namespace savtools

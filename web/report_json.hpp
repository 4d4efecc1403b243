// The change report as the web page reads it.
#pragma once

#include <string>

#include "savtools/change_report.hpp"
#include "savtools/fat12_writer.hpp"

namespace savtools {

// The report as JSON, all ASCII, in place of what JSON held.
void report_json(const ChangeReport& report, std::string& json);

// A change of the FAT12 writer's, as JSON, all ASCII: {"outcome", "text",
// "name", "changed", "replaces", "free", "needed"}.
void edit_result_json(const EditResult& result, std::string& json);

// What the page may offer of a disk to change: the writer's check of it,
// the bytes free, and the folders a file can go into (none where the
// check refuses the disk, whose listing is then empty).  {"outcome",
// "text", "free", "folders": [paths]}.
void disk_edit_json(const EditResult& check, const FatListing& listing, std::uint64_t free_bytes,
                    std::string& json);

}  // namespace savtools

// What the web page reads of its module, as JSON: the change report, the
// FAT12 writer's changes, the survey of a sav file, how a conversion
// ended, and the record layout with the map's disk.
#pragma once

#include <cstdint>
#include <string_view>

#include "savtools/change_report.hpp"
#include "savtools/fat12_writer.hpp"
#include "savtools/growable.hpp"
#include "savtools/outcome.hpp"
#include "savtools/sav_survey.hpp"

namespace savtools {

// The report as JSON, all ASCII.  False when memory ran out.
[[nodiscard]] bool report_json(const ChangeReport& report, Growable<char>& json);

// A change of the FAT12 writer's, as JSON, all ASCII: {"outcome", "text",
// "name", "changed", "replaces", "free", "needed"}.
[[nodiscard]] bool edit_result_json(const EditResult& result, Growable<char>& json);

// The survey, with what log2img makes of it: {"counts" (one per sector of
// a 720 KB disk), "records", "distinct_sectors", "past_disk",
// "largest_sector", "end" (where the last sector written ends: 0 with no
// record), "trailing_bytes", "cut_record" (log2img stops on them with
// "Read error."; otherwise it drops them)}.
[[nodiscard]] bool survey_json(const SavSurvey& survey, Growable<char>& json);

// How a conversion ended, by name, with the line its program prints (or
// ""): {"outcome": "done", "not-opened", "refused", "read-failed" or
// "write-failed", "message"}.
[[nodiscard]] bool outcome_json(Outcome outcome, std::string_view message, Growable<char>& json);

// The sizes of the record layout, the map's disk (a 720 KB floppy: its
// tracks, sides and sectors per track, sectors numbered track by track and
// side by side), what img2log captures and the largest floppy:
// {"sector_size", "record_size", "tracks", "sides", "sectors_per_track",
// "capture_sectors", "capture_bytes", "largest_disk"}.
[[nodiscard]] bool layout_json(Growable<char>& json);

// How much of a file of the report can be read: its size, or, damaged,
// the bytes of the sectors its chain reaches, if fewer.
[[nodiscard]] std::uint64_t readable_bytes(const ChangeReport& report, const FileChange& file);

}  // namespace savtools

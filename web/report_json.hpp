// What the web page reads of its module, as JSON: the change report, the
// FAT12 writer's changes, the survey of a sav file, how a conversion
// ended, and the record layout with the map's disk.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "savtools/change_report.hpp"
#include "savtools/fat12_writer.hpp"
#include "savtools/outcome.hpp"
#include "savtools/sav_survey.hpp"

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
void disk_edit_json(const EditResult& check, const FatListing& listing, std::string& json);

// The survey, with what log2img makes of it: {"counts" (one per sector of
// a 720 KB disk), "records", "distinct_sectors", "past_disk",
// "largest_sector", "end" (where the last sector written ends: 0 with no
// record), "trailing_bytes", "cut_record" (log2img stops on them with
// "Read error."; otherwise it drops them)}.
void survey_json(const SavSurvey& survey, std::string& json);

// How a conversion ended, by name, with the line its program prints (or
// ""): {"outcome": "done", "not-opened", "refused", "read-failed" or
// "write-failed", "message"}.
void outcome_json(Outcome outcome, std::string_view message, std::string& json);

// The sizes of the record layout, the map's disk (a 720 KB floppy: its
// tracks, sides and sectors per track, sectors numbered track by track and
// side by side), what img2log captures and the largest floppy:
// {"sector_size", "record_size", "tracks", "sides", "sectors_per_track",
// "capture_sectors", "capture_bytes", "largest_disk"}.
void layout_json(std::string& json);

// How much of a file of the report can be read: its size, or, damaged,
// the bytes of the sectors its chain reaches, if fewer.
[[nodiscard]] std::uint64_t readable_bytes(const ChangeReport& report, const FileChange& file);

}  // namespace savtools

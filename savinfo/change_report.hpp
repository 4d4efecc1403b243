// The change report: what a sav file does to each file of the disk it is
// applied to.  The image is kept in memory (at most a 2.88 MB disk,
// whatever the file's size), with the sectors that the sav file writes
// beside it; its records come one at a time, so a sav file of any length
// costs nothing more than a count per sector.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "fat12.hpp"
#include "growable.hpp"
#include "savtools/sav_format.hpp"

namespace savtools {

enum class Change : std::uint8_t { added, changed, deleted, same };

enum class WarningKind : std::uint8_t { blank_image, other_disk, swapped, not_a_sav, not_a_disk };

struct FileChange {
  std::span<const char> path;
  Change change = Change::same;
  bool before_exists = false;
  bool after_exists = false;
  std::uint32_t before_size = 0;
  std::uint32_t after_size = 0;
  // The sectors that hold its bytes: after the merge, or before it for a
  // deleted file.
  std::span<const std::uint16_t> sectors;
};

struct Warning {
  WarningKind kind;
  std::uint32_t text_offset;  // in ChangeReport::texts
  std::uint32_t text_length;
};

struct ChangeReport {
  // The work: the image, and what the sav file writes at the same
  // offsets of a second room (only the written sectors are ever touched).
  std::byte* before = nullptr;  // MAX_DISK_BYTES each
  std::byte* after = nullptr;
  std::uint64_t image_size = 0;
  bool image_blank = false;       // every byte of the image is zero
  bool image_like_sav = false;    // the image reads as sector records
  std::array<std::uint32_t, MAX_DISK_SECTORS> records_for{};  // records per sector
  std::uint64_t records = 0;
  std::uint64_t records_past_table = 0;  // for sectors from MAX_DISK_SECTORS on
  std::uint64_t trailing_bytes = 0;      // after the last whole record

  // The report.
  FatListing before_files;
  FatListing after_files;
  bool file_system = false;
  Growable<FileChange> files;  // changed ones first, each group by path
  bool writes_boot = false;
  bool writes_fats = false;
  bool writes_folders = false;
  std::uint32_t unowned_sectors = 0;
  Growable<Warning> warnings;
  Growable<char> texts;

  ChangeReport() = default;
  ChangeReport(const ChangeReport&) = delete;
  ChangeReport& operator=(const ChangeReport&) = delete;
  ~ChangeReport();
};

// Takes the image: IMAGE_START holds its first bytes (at least the first
// MAX_DISK_BYTES, or all of it when it is shorter), IMAGE_SIZE is its true
// length.  False when memory ran out.
[[nodiscard]] bool start_report(ChangeReport& report, std::span<const std::byte> image_start,
                                std::uint64_t image_size);

// The same in two steps, for a caller that reads the image itself: room
// for its first MAX_DISK_BYTES (empty when memory ran out), and then how
// many bytes of it were put there and its true length.
[[nodiscard]] std::span<std::byte, MAX_DISK_BYTES> image_room(ChangeReport& report);
void start_report_in_place(ChangeReport& report, std::size_t bytes_read,
                           std::uint64_t image_size);

// The sav file's records, in file order: a later record for a sector wins.
void add_sav_record(ChangeReport& report, const SectorRecord& record);

// A whole sav file at once: its whole records, and any bytes after them.
void add_sav_bytes(ChangeReport& report, std::span<const std::byte> sav);

// Reads both images and draws the report.  TRAILING_BYTES are those after
// the sav file's last whole record.  False when memory ran out.
[[nodiscard]] bool finish_report(ChangeReport& report, std::uint64_t trailing_bytes);

[[nodiscard]] std::span<const char> warning_text(const ChangeReport& report,
                                                 const Warning& warning);

// The report as JSON, all ASCII.  False when memory ran out.
[[nodiscard]] bool report_json(const ChangeReport& report, Growable<char>& json);

std::string_view change_name(Change change);
std::string_view warning_kind_name(WarningKind kind);

}  // namespace savtools

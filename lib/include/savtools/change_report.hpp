// The change report: what a sav file does to each file of the disk it is
// applied to, and whether the pair is one: the image is kept in memory
// (at most a 2.88 MB disk, whatever the file's size), with the sectors
// that the sav file writes beside it; its records come one at a time, so
// a sav file of any length costs nothing more than a count per sector.
//
// The judgement looks at what the merge would leave, not at single
// sectors: the disk before and the merged disk are both read and checked
// as `fsck.fat -n` would, a file is known by its clusters (so a rename or
// a move is no alarm), and what the sav file cannot do (a record cut
// short, a sector far past any floppy) is said in plain words.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "savtools/fat12.hpp"
#include "savtools/sav_format.hpp"

namespace savtools {

// The image length of a device or a pipe that goes on past the largest
// floppy: its true length is never read.
inline constexpr std::uint64_t LONGER_THAN_ANY_DISK = UINT64_MAX;

enum class Change : std::uint8_t { added, changed, deleted, same };

enum class WarningKind : std::uint8_t {
  swapped,
  not_a_sav,
  cut_record,
  grows_image,
  blank_image,
  other_disk,
  damage,
  not_a_disk,
};

enum class NoteKind : std::uint8_t { no_file_system, already_merged, too_deep };

// A file of the disk before the merge, after it, or both: indices + 1 into
// the two listings' entries, 0 where it is not there.
struct FileChange {
  Change change = Change::same;
  std::uint32_t before = 0;
  std::uint32_t after = 0;
};

// A sentence of the report: a warning's or a note's.
struct Remark {
  std::uint8_t kind;  // a WarningKind or a NoteKind
  std::uint32_t text_offset;  // in ChangeReport::texts
  std::uint32_t text_length;
};

// Room for a disk's MAX_DISK_BYTES, from calloc.
struct FreeDiskRoom {
  void operator()(std::byte* room) const;
};
using DiskRoom = std::unique_ptr<std::byte, FreeDiskRoom>;

struct ChangeReport {
  // The work: the image, and what the sav file writes at the same
  // offsets of a second room (only the written sectors are ever touched).
  DiskRoom image;  // MAX_DISK_BYTES each
  DiskRoom sav_sectors;
  std::uint64_t image_size = 0;
  bool image_blank = false;     // every byte of the image is zero
  bool image_like_sav = false;  // the image reads as sector records
  std::array<std::uint32_t, MAX_DISK_SECTORS> records_for{};  // records per sector
  std::uint64_t records = 0;
  std::uint64_t records_past_table = 0;  // for sectors from MAX_DISK_SECTORS on
  std::uint32_t largest_sector = 0;
  std::array<std::byte, RECORD_SIZE> first_record{};  // as it stands in the sav file
  std::uint64_t trailing_bytes = 0;  // after the last whole record
  // Set by a caller that stopped reading a sav file that would not end
  // (a device, a pipe that goes on).
  bool sav_unending = false;

  // The report.
  FatListing before_files;
  FatListing after_files;
  bool file_system = false;
  std::vector<FileChange> files;  // changed ones first, each group by path
  bool writes_boot = false;
  bool writes_fats = false;
  bool writes_folders = false;
  std::uint32_t unowned_sectors = 0;
  std::vector<Remark> warnings;
  std::vector<Remark> notes;
  std::string texts;
};

// Takes the image: IMAGE_START holds its first bytes (at least the first
// MAX_DISK_BYTES, or all of it when it is shorter), IMAGE_SIZE is its true
// length.  Memory running out throws std::bad_alloc, here and in every
// step of the report.
void start_report(ChangeReport& report, std::span<const std::byte> image_start,
                  std::uint64_t image_size);

// The same in two steps, for a caller that reads the image itself: room
// for its first MAX_DISK_BYTES, and then how many bytes of it were put
// there and its true length.
[[nodiscard]] std::span<std::byte, MAX_DISK_BYTES> image_room(ChangeReport& report);
void start_report_in_place(ChangeReport& report, std::size_t bytes_read,
                           std::uint64_t image_size);

// The sav file's records, in file order: a later record for a sector wins.
void add_sav_record(ChangeReport& report, const SectorRecord& record);

// Bytes of a sav file, from a record's start: their whole records.
// Returns the bytes left after the last one.
std::size_t add_sav_bytes(ChangeReport& report, std::span<const std::byte> sav);

// Reads both images and draws the report.  TRAILING_BYTES are those after
// the sav file's last whole record.
void finish_report(ChangeReport& report, std::uint64_t trailing_bytes);

[[nodiscard]] std::string_view remark_text(const ChangeReport& report, const Remark& remark);

// Sector SECTOR of the merged disk as the report holds it: the sav file's
// last record for it, else the image's bytes (zeros past its end), as
// log2img would leave it.  Null past the largest floppy, which is all the
// report keeps, and before a report was started.
[[nodiscard]] const std::byte* merged_disk_sector(const ChangeReport& report,
                                                  std::uint32_t sector);

// A file's path (as it is after the merge; before it, for a deleted one),
// sizes, damage and the sectors that hold its bytes.
void append_file_path(std::string& text, const ChangeReport& report, const FileChange& file);
[[nodiscard]] const ListedEntry* entry_before(const ChangeReport& report, const FileChange& file);
[[nodiscard]] const ListedEntry* entry_after(const ChangeReport& report, const FileChange& file);
[[nodiscard]] Damage file_damage(const ChangeReport& report, const FileChange& file);
[[nodiscard]] std::span<const std::uint16_t> file_sectors(const ChangeReport& report,
                                                          const FileChange& file);

std::string_view change_name(Change change);
std::string_view warning_kind_name(WarningKind kind);
std::string_view note_kind_name(NoteKind kind);
// What is wrong with a file, in words that follow its name.
std::string_view damage_text(Damage damage);

}  // namespace savtools

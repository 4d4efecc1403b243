#include "savtools/change_report.hpp"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "savtools/report_texts.hpp"

namespace savtools {

namespace {

// Sizes of real floppies: a whole number of sectors from 160 KB to 2.88 MB.
constexpr std::uint64_t SMALLEST_DISK = std::uint64_t{160} * 1024;
constexpr std::uint64_t LARGEST_DISK = MAX_DISK_BYTES;
// Names given in a warning or a note; the rest are counted.
constexpr std::size_t NAMED = 4;

bool is_disk_size(std::uint64_t size) {
  return size % SECTOR_SIZE == 0 && size >= SMALLEST_DISK && size <= LARGEST_DISK;
}

bool all_zero(std::span<const std::byte> bytes) {
  return std::ranges::all_of(bytes, [](std::byte b) { return b == std::byte{0}; });
}

// The image read as sector records: whole ones, most of them for sectors
// that a floppy has.
bool reads_as_records(std::span<const std::byte> image_start, std::uint64_t image_size) {
  if (image_size == 0 || image_size % RECORD_SIZE != 0) return false;
  const auto start = image_start.first(std::min(image_start.size(), MAX_DISK_BYTES));
  std::size_t plausible = 0;
  static_cast<void>(for_each_record(start, [&](const SectorRecord& record) {
    if (record.sector < MAX_DISK_SECTORS) ++plausible;
  }));
  return plausible * 2 > start.size() / RECORD_SIZE;
}

// Numbers as people write them, thousands marked.
void append_count(std::string& text, std::uint64_t value) {
  std::array<char, 27> digits;
  std::size_t count = 0;
  do {
    if (count % 4 == 3) digits[count++] = ',';
    digits[count++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  while (count > 0) text.push_back(digits[--count]);
}

void append_plural(std::string& text, std::uint64_t count, std::string_view one,
                   std::string_view many) {
  append_count(text, count);
  text.push_back(' ');
  text += count == 1 ? one : many;
}

void add_remark(ChangeReport& report, std::vector<Remark>& list, std::uint8_t kind,
                std::size_t text_start) {
  list.push_back(Remark{kind, static_cast<std::uint32_t>(text_start),
                   static_cast<std::uint32_t>(report.texts.size() - text_start)});
}

void add_warning(ChangeReport& report, WarningKind kind, std::size_t text_start) {
  add_remark(report, report.warnings, static_cast<std::uint8_t>(kind), text_start);
}

void add_plain_warning(ChangeReport& report, WarningKind kind, std::string_view text) {
  const std::size_t start = report.texts.size();
  report.texts += text;
  add_warning(report, kind, start);
}

void add_note(ChangeReport& report, NoteKind kind, std::size_t text_start) {
  add_remark(report, report.notes, static_cast<std::uint8_t>(kind), text_start);
}

bool written(const ChangeReport& report, std::uint32_t sector) {
  return report.records_for[sector] != 0;
}

// The image after the merge, a sector at a time: what the sav file
// writes, else what the image holds.  `sav_sectors` holds only the written
// sectors, so a report touches the image and the records, not a second
// copy of the whole disk.
const std::byte* merged_sector(const ChangeReport& report, std::uint32_t sector) {
  return (written(report, sector) ? report.sav_sectors.get() : report.image.get()) +
         std::size_t{sector} * SECTOR_SIZE;
}

SectorBytes sav_sector(const ChangeReport& report, std::uint32_t sector) {
  return SectorBytes(report.sav_sectors.get() + std::size_t{sector} * SECTOR_SIZE, SECTOR_SIZE);
}

// Exchanges the written sectors of the image and the sav file's room:
// done once, the image is the merged one; done again, it is as it was.
void swap_written_sectors(ChangeReport& report) {
  std::array<std::byte, SECTOR_SIZE> held;
  for (std::uint32_t s = 0; s < MAX_DISK_SECTORS; ++s) {
    if (!written(report, s)) continue;
    std::byte* image = report.image.get() + std::size_t{s} * SECTOR_SIZE;
    std::byte* sav = report.sav_sectors.get() + std::size_t{s} * SECTOR_SIZE;
    std::memcpy(held.data(), image, SECTOR_SIZE);
    std::memcpy(image, sav, SECTOR_SIZE);
    std::memcpy(sav, held.data(), SECTOR_SIZE);
  }
}

// The image's length in sectors, which tells a 2.88 MB disk from a
// 1.44 MB one where only a media byte is there to go by.
std::uint64_t image_sectors(const ChangeReport& report) {
  return report.image_size / SECTOR_SIZE;
}

// Reads the disk before the merge and the merged disk.  Where the merge
// lacks a boot sector that the image had, the merged disk keeps the
// image's layout: a sav file rarely writes the boot sector, and a merge
// that lost it would otherwise be read with a layout it never had.
void read_both_disks(ChangeReport& report) {
  const DiskBytes image(report.image.get(), MAX_DISK_BYTES);
  read_fat12(image, image_sectors(report), report.before_files);
  swap_written_sectors(report);
  Fat12Layout layout;
  if (!layout_from_bpb(image.first<SECTOR_SIZE>(), layout) && report.before_files.found &&
      report.before_files.layout.from_bpb) {
    read_fat12(image, report.before_files.layout, report.after_files);
  } else {
    read_fat12(image, image_sectors(report), report.after_files);
  }
  swap_written_sectors(report);
}

// --- Matching the files before and after -------------------------------

// The files (not folders) of a listing, ordered by path.
void sorted_files(const FatListing& listing, std::vector<std::uint32_t>& order) {
  for (std::uint32_t i = 0; i < listing.entries.size(); ++i) {
    if (!listing.entries[i].folder) order.push_back(i);
  }
  std::ranges::sort(order, [&](std::uint32_t a, std::uint32_t b) {
    return compare_paths(listing, a, listing, b) < 0;
  });
}

// Whether the file's bytes are the same before and after, sector by sector.
bool same_bytes(const ChangeReport& report, const ListedEntry& before, const ListedEntry& after) {
  if (before.size != after.size || before.sector_count != after.sector_count) return false;
  const auto from = sectors_of(report.before_files, before);
  const auto to = sectors_of(report.after_files, after);
  std::uint64_t left = before.size;
  for (std::size_t i = 0; i < from.size(); ++i) {
    const auto length = static_cast<std::size_t>(std::min<std::uint64_t>(left, SECTOR_SIZE));
    if (std::memcmp(report.image.get() + std::size_t{from[i]} * SECTOR_SIZE,
                    merged_sector(report, to[i]), length) != 0) {
      return false;
    }
    left -= length;
  }
  return true;
}

FileChange change_of(const ChangeReport& report, std::uint32_t before, std::uint32_t after) {
  FileChange change{Change::same, before, after};
  if (after == 0) {
    change.change = Change::deleted;
  } else if (before == 0) {
    change.change = Change::added;
  } else if (!same_bytes(report, report.before_files.entries[before - 1],
                         report.after_files.entries[after - 1])) {
    change.change = Change::changed;
  }
  return change;
}

void list_changes(ChangeReport& report) {
  std::vector<std::uint32_t> old_order;
  std::vector<std::uint32_t> new_order;
  sorted_files(report.before_files, old_order);
  sorted_files(report.after_files, new_order);
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < old_order.size() || j < new_order.size()) {
    int order = i == old_order.size() ? 1 : j == new_order.size() ? -1 : 0;
    if (order == 0) {
      order = compare_paths(report.before_files, old_order[i], report.after_files, new_order[j]);
    }
    report.files.push_back(change_of(report, order <= 0 ? old_order[i] + 1 : 0,
                                order >= 0 ? new_order[j] + 1 : 0));
    if (order <= 0) ++i;
    if (order >= 0) ++j;
  }
  // By group, then by path.
  std::ranges::sort(report.files, [&](const FileChange& a, const FileChange& b) {
    if (a.change != b.change) return static_cast<int>(a.change) < static_cast<int>(b.change);
    const bool a_after = a.after != 0;
    const bool b_after = b.after != 0;
    return compare_paths(a_after ? report.after_files : report.before_files,
                         (a_after ? a.after : a.before) - 1,
                         b_after ? report.after_files : report.before_files,
                         (b_after ? b.after : b.before) - 1) < 0;
  });
}

// --- Areas ---------------------------------------------------------------

void find_areas(ChangeReport& report) {
  const FatListing* layout = report.after_files.found    ? &report.after_files
                             : report.before_files.found ? &report.before_files
                                                         : nullptr;
  std::uint64_t unowned = report.records_past_table;
  for (std::uint32_t s = 0; s < MAX_DISK_SECTORS; ++s) {
    if (!written(report, s)) continue;
    switch (layout == nullptr ? SectorUse::none : layout->use[s]) {
      case SectorUse::boot:
        report.writes_boot = true;
        break;
      case SectorUse::fat:
        report.writes_fats = true;
        break;
      case SectorUse::folder:
        report.writes_folders = true;
        break;
      case SectorUse::file:
        break;
      case SectorUse::none:
        ++unowned;
        break;
    }
  }
  report.unowned_sectors =
      static_cast<std::uint32_t>(std::min<std::uint64_t>(unowned, 0xFFFFFFFFU));
}

// --- Judging the pair ------------------------------------------------------

// Names entries of a listing, in path order: the first few, then how many
// more.  ENTRIES is sorted here.
void name_entries(ChangeReport& report, const FatListing& listing,
                  std::vector<std::uint32_t>& entries, std::string_view more) {
  std::ranges::sort(entries, [&](std::uint32_t a, std::uint32_t b) {
    return compare_paths(listing, a, listing, b) < 0;
  });
  for (std::size_t i = 0; i < entries.size() && i < NAMED; ++i) {
    if (i > 0) report.texts += ", ";
    append_path(report.texts, listing, entries[i]);
  }
  if (entries.size() > NAMED) {
    report.texts += " and ";
    append_count(report.texts, entries.size() - NAMED);
    report.texts += more;
  }
}

// A FAT or folder sector of the merged disk that the sav file does not
// write is as good as written where the image holds what a freshly
// formatted disk does there: a FAT sector of zeros (free clusters), a
// folder sector of free entries.  Anything else there is noise that a
// system reads as clusters in use, or as entries once the folder grows.
bool reads_as_formatted(const ChangeReport& report, std::uint32_t sector, SectorUse use) {
  if (written(report, sector)) return true;
  const std::byte* bytes = report.image.get() + std::size_t{sector} * SECTOR_SIZE;
  if (use == SectorUse::fat) return all_zero(std::span(bytes, SECTOR_SIZE));
  for (std::size_t at = 0; at < SECTOR_SIZE; at += 32) {
    const auto first = std::to_integer<std::uint8_t>(bytes[at]);
    if (first != 0x00 && first != 0xE5) return false;
  }
  return true;
}

// A sector of the merged disk that the sav file does not write holds what
// the image held.  That is right for an entry only if the sector was the
// same entry's before, at the same place in it.  A file is known by its
// clusters, its chain from the same first cluster: under the same path it
// may have been appended to or cut short; renamed or moved, it keeps at
// least its length (appended to, its new sectors are written).  A file
// under another name that would end inside the old one's clusters is as
// likely another disk's file that begins where this disk's does, and is
// taken for one.  Past its end marker a folder may hold free entries
// too, as a new folder does: anything else there is read as entries once
// the folder grows.  Sectors that two entries already shared are the
// disk's own trouble, not the sav file's.
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): entry, sector, its place, as they nest
bool held_before_by_same_entry(const ChangeReport& report, std::uint32_t index,
                               std::uint32_t sector, std::uint32_t position) {
  const FatListing& before = report.before_files;
  const ListedEntry& now = report.after_files.entries[index];
  if (now.folder && !report.after_files.read_as_folder[sector] &&
      reads_as_formatted(report, sector, SectorUse::folder)) {
    return true;
  }
  if (before.shared[sector]) return true;
  const std::uint32_t owner = before.owner[sector];
  if (owner == 0 || before.position[sector] != position) return false;
  const ListedEntry& old = before.entries[owner - 1];
  if (old.folder != now.folder || old.first_cluster != now.first_cluster) return false;
  return now.folder || now.size >= old.size ||
         compare_paths(before, owner - 1, report.after_files, index) == 0;
}

bool has_wrong_bytes(const ChangeReport& report, std::uint32_t index) {
  const ListedEntry& entry = report.after_files.entries[index];
  // A folder that holds no folder is named by the damage it is.
  if (entry.damage == Damage::not_a_folder) return false;
  const auto sectors = sectors_of(report.after_files, entry);
  for (std::uint32_t k = 0; k < sectors.size(); ++k) {
    if (!written(report, sectors[k]) && !held_before_by_same_entry(report, index, sectors[k], k)) {
      return true;
    }
  }
  return false;
}

void warn_other_disk(ChangeReport& report) {
  std::vector<std::uint32_t> wrong;
  for (std::uint32_t i = 0; i < report.after_files.entries.size(); ++i) {
    if (has_wrong_bytes(report, i)) wrong.push_back(i);
  }
  if (wrong.empty()) return;
  const std::size_t start = report.texts.size();
  report.texts += OTHER_DISK_BEFORE;
  name_entries(report, report.after_files, wrong, FILES_MORE);
  report.texts += OTHER_DISK_AFTER;
  add_warning(report, WarningKind::other_disk, start);
}

// Damage is known by the entry it is found on: its first cluster, its
// size and whether it is a folder, which a rename or a move keeps.
std::uint64_t damage_key(const ListedEntry& entry) {
  return (std::uint64_t{entry.first_cluster} << 33U) | (std::uint64_t{entry.size} << 1U) |
         (entry.folder ? 1U : 0U);
}

bool every_disk_sector_written(const ChangeReport& report, std::uint64_t sectors) {
  for (std::uint32_t s = 0; s < std::min<std::uint64_t>(sectors, MAX_DISK_SECTORS); ++s) {
    if (!written(report, s)) return false;
  }
  return true;
}

// Problems that the merged disk has and the disk before had not: a
// warning naming the files and folders they touch.  What the disk already
// had is not the sav file's doing.
void warn_damage(ChangeReport& report) {
  const FatListing& before = report.before_files;
  const FatListing& after = report.after_files;
  std::vector<std::uint64_t> old_damage;
  for (const ListedEntry& entry : before.entries) {
    if (entry.damage != Damage::none) old_damage.push_back(damage_key(entry));
  }
  std::ranges::sort(old_damage);
  std::vector<std::uint32_t> damaged;
  for (std::uint32_t i = 0; i < after.entries.size(); ++i) {
    const ListedEntry& entry = after.entries[i];
    if (entry.damage != Damage::none &&
        !std::ranges::binary_search(old_damage, damage_key(entry))) {
      damaged.push_back(i);
    }
  }
  std::uint32_t lost = 0;
  for (std::uint32_t c = 0; c < CLUSTER_TABLE_SIZE; ++c) {
    if (after.lost[c] && !before.lost[c]) ++lost;
  }
  const bool gone = !after.found &&
                    !every_disk_sector_written(report, before.layout.total_sectors);
  if (damaged.empty() && lost == 0 && !gone) {
    return;
  }
  const std::size_t start = report.texts.size();
  report.texts += DAMAGE_BEFORE;
  std::ranges::sort(damaged, [&](std::uint32_t a, std::uint32_t b) {
    return compare_paths(after, a, after, b) < 0;
  });
  std::size_t named = 0;
  const auto separate = [&] {
    if (named++ > 0) report.texts += "; ";
  };
  if (gone) {
    separate();
    report.texts += DAMAGE_GONE;
  }
  for (std::size_t i = 0; i < damaged.size() && named < NAMED; ++i) {
    separate();
    append_path(report.texts, after, damaged[i]);
    report.texts += ": ";
    report.texts += damage_text(after.entries[damaged[i]].damage);
  }
  if (lost > 0) {
    separate();
    if (lost == 1) {
      report.texts += DAMAGE_LOST_ONE;
    } else {
      append_count(report.texts, lost);
      report.texts += DAMAGE_LOST_MANY;
    }
  }
  const std::size_t left = damaged.size() + (gone ? 1 : 0) + (lost > 0 ? 1 : 0) - named;
  if (left > 0) {
    report.texts += "; and ";
    append_count(report.texts, left);
    report.texts += PROBLEMS_MORE;
  }
  add_warning(report, WarningKind::damage, start);
}

bool holds_bpb(SectorBytes sector) {
  Fat12Layout layout;
  return layout_from_bpb(sector, layout);
}

// The first sector of a FAT: a media byte, then two FF bytes.
bool opens_a_fat(SectorBytes sector) {
  const auto media = std::to_integer<std::uint8_t>(sector[0]);
  return (media == 0xF0 || media >= 0xF8) && sector[1] == std::byte{0xFF} &&
         sector[2] == std::byte{0xFF};
}

// Whether the records hold parts of a FAT12 file system: a boot sector,
// the start of a FAT, a folder.
bool sav_holds_file_system(const ChangeReport& report) {
  for (std::uint32_t s = 0; s < MAX_DISK_SECTORS; ++s) {
    if (!written(report, s)) continue;
    const SectorBytes sector = sav_sector(report, s);
    if ((s == 0 && holds_bpb(sector)) || opens_a_fat(sector) || looks_like_folder_sector(sector)) {
      return true;
    }
  }
  return false;
}

// Onto an image with no file system, only what the sav file writes is
// there: the merged disk needs every sector of its file system from it
// (its boot sector where its layout comes from one, its FATs and
// folders, and every file's bytes), but for FAT and folder sectors that
// the image holds as a formatted disk would.
bool sav_brings_whole_file_system(const ChangeReport& report) {
  const FatListing& after = report.after_files;
  if (after.found) {
    const Fat12Layout& layout = after.layout;
    if (layout.from_bpb && !written(report, 0)) return false;
    bool structure_written = true;
    const auto structure_sector = [&](std::uint32_t s, SectorUse use) {
      structure_written = structure_written && written(report, s);
      return reads_as_formatted(report, s, use);
    };
    for (std::uint32_t s = layout.fat_sector; s < layout.data_sector; ++s) {
      if (!structure_sector(s, after.use[s])) return false;
    }
    for (const ListedEntry& entry : after.entries) {
      for (const std::uint16_t s : sectors_of(after, entry)) {
        if (entry.folder ? !structure_sector(s, SectorUse::folder) : !written(report, s)) {
          return false;
        }
      }
    }
    // Clusters in use by no entry, or chains cut short, where some of the
    // FATs and folders are the image's: entries that the sav file's
    // session had there are missing.
    return structure_written || (after.lost_clusters == 0 && after.damaged_entries == 0);
  }
  // No file system after the merge either: records that hold parts of one
  // are still a mistake, and on a blank image only a sav file of every
  // sector is right.
  if (sav_holds_file_system(report)) return false;
  if (!report.image_blank || report.records == 0) return true;
  return every_disk_sector_written(
      report, is_disk_size(report.image_size) ? image_sectors(report) : IMAGE_SECTORS);
}

// The blank-image sentence, and the files whose data the merged disk
// would lack where it has files at all.
void warn_blank_image(ChangeReport& report) {
  const std::size_t start = report.texts.size();
  report.texts += BLANK_IMAGE_TEXT;
  std::vector<std::uint32_t> missing;
  const FatListing& after = report.after_files;
  for (std::uint32_t i = 0; i < after.entries.size(); ++i) {
    const ListedEntry& entry = after.entries[i];
    const auto sectors = sectors_of(after, entry);
    if (!entry.folder &&
        std::ranges::any_of(sectors, [&](std::uint16_t s) { return !written(report, s); })) {
      missing.push_back(i);
    }
  }
  if (!missing.empty()) {
    report.texts += BLANK_IMAGE_FILES_BEFORE;
    name_entries(report, after, missing, FILES_MORE);
    report.texts += BLANK_IMAGE_FILES_AFTER;
  }
  add_warning(report, WarningKind::blank_image, start);
}

std::uint64_t disk_sectors(const ChangeReport& report) {
  if (report.before_files.found) return report.before_files.layout.total_sectors;
  if (is_disk_size(report.image_size)) return image_sectors(report);
  return IMAGE_SECTORS;
}

bool sav_mostly_past_disk(const ChangeReport& report) {
  const std::uint64_t end = std::min<std::uint64_t>(disk_sectors(report), MAX_DISK_SECTORS);
  std::uint64_t inside = 0;
  for (std::uint32_t s = 0; s < end; ++s) inside += report.records_for[s];
  return report.records > 0 && inside * 2 < report.records;
}

// A disk image given as the sav file: a disk's length, which no run of
// records has, and a boot sector or a FAT where a disk has them.
bool sav_is_a_disk(const ChangeReport& report) {
  const std::uint64_t length = report.records * RECORD_SIZE + report.trailing_bytes;
  if (report.records == 0 || report.trailing_bytes == 0 || !is_disk_size(length)) return false;
  const std::span<const std::byte> start(report.first_record);
  const auto media = std::to_integer<std::uint8_t>(start[SECTOR_SIZE]);
  const bool fat_follows = (media == 0xF0 || media >= 0xF8) &&
                           start[SECTOR_SIZE + 1] == std::byte{0xFF} &&
                           start[SECTOR_SIZE + 2] == std::byte{0xFF};
  return holds_bpb(start.first<SECTOR_SIZE>()) || fat_follows;
}

void warn_cut_record(ChangeReport& report) {
  const std::size_t start = report.texts.size();
  report.texts += CUT_RECORD_BEFORE;
  append_plural(report.texts, report.trailing_bytes, "byte", "bytes");
  report.texts += CUT_RECORD_MIDDLE;
  if (report.records == 0) {
    report.texts += "no record";
  } else {
    report.texts += "its ";
    append_plural(report.texts, report.records, "whole record", "whole records");
  }
  add_warning(report, WarningKind::cut_record, start);
}

// log2img writes a record wherever its sector lies, and lengthens the
// image to reach it; past the largest floppy that is a mistake.
void warn_grows_image(ChangeReport& report) {
  if (report.records == 0 || report.image_size == LONGER_THAN_ANY_DISK) return;
  const std::uint64_t end = sector_offset(report.largest_sector) + SECTOR_SIZE;
  if (end <= report.image_size || end <= LARGEST_DISK) return;
  const std::size_t start = report.texts.size();
  report.texts += GROWS_IMAGE_BEFORE;
  append_count(report.texts, report.largest_sector);
  report.texts += GROWS_IMAGE_MIDDLE;
  append_count(report.texts, end);
  report.texts += GROWS_IMAGE_AFTER;
  add_warning(report, WarningKind::grows_image, start);
}

void warn_not_a_disk(ChangeReport& report) {
  if (report.image_blank || is_disk_size(report.image_size)) return;
  const std::size_t start = report.texts.size();
  if (report.image_size == LONGER_THAN_ANY_DISK) {
    report.texts += NOT_A_DISK_LONGER;
  } else {
    report.texts += NOT_A_DISK_BEFORE;
    append_count(report.texts, report.image_size);
    report.texts += NOT_A_DISK_AFTER;
  }
  add_warning(report, WarningKind::not_a_disk, start);
}

void find_warnings(ChangeReport& report) {
  const bool mostly_past = sav_mostly_past_disk(report);
  const bool sav_given = report.records > 0 || report.trailing_bytes > 0;
  const bool sav_plausible = report.trailing_bytes == 0 && !mostly_past;
  if (sav_given && !sav_plausible && report.image_like_sav) {
    // Both files are explained by that: nothing else is worth saying.
    add_plain_warning(report, WarningKind::swapped, SWAPPED_TEXT);
    return;
  }
  // Records that are not a sav file's say nothing of the disk.
  if (report.sav_unending) {
    add_plain_warning(report, WarningKind::not_a_sav, SAV_UNENDING_TEXT);
  } else if (sav_is_a_disk(report)) {
    add_plain_warning(report, WarningKind::not_a_sav, SAV_IS_A_DISK_TEXT);
  } else if (mostly_past) {
    add_plain_warning(report, WarningKind::not_a_sav, NOT_A_SAV_TEXT);
  } else {
    const bool cut = is_cut_record(report.trailing_bytes);
    if (cut) warn_cut_record(report);
    warn_grows_image(report);
    if (!report.before_files.found) {
      if (!sav_brings_whole_file_system(report)) warn_blank_image(report);
    } else if (!cut) {
      // A sav file cut short is not the whole of its session: what its
      // records leave is not a sign of another disk.
      if (report.after_files.found) warn_other_disk(report);
      warn_damage(report);
    }
  }
  warn_not_a_disk(report);
}

bool already_merged(const ChangeReport& report) {
  if (report.records == 0 || report.records_past_table > 0) return false;
  for (std::uint32_t s = 0; s < MAX_DISK_SECTORS; ++s) {
    if (!written(report, s)) continue;
    if (sector_offset(s) + SECTOR_SIZE > report.image_size ||
        std::memcmp(report.image.get() + std::size_t{s} * SECTOR_SIZE,
                    report.sav_sectors.get() + std::size_t{s} * SECTOR_SIZE, SECTOR_SIZE) != 0) {
      return false;
    }
  }
  return true;
}

void find_notes(ChangeReport& report) {
  if (!report.file_system) {
    const std::size_t start = report.texts.size();
    report.texts += NO_FILE_SYSTEM_NOTE;
    add_note(report, NoteKind::no_file_system, start);
  }
  if (already_merged(report)) {
    const std::size_t start = report.texts.size();
    report.texts += ALREADY_MERGED_NOTE;
    add_note(report, NoteKind::already_merged, start);
  }
  const FatListing& listing = report.after_files.found ? report.after_files : report.before_files;
  if (listing.too_deep_folders > 0) {
    std::vector<std::uint32_t> deep;
    for (std::uint32_t i = 0; i < listing.entries.size(); ++i) {
      if (listing.entries[i].too_deep) deep.push_back(i);
    }
    const std::size_t start = report.texts.size();
    report.texts += TOO_DEEP_NOTE;
    name_entries(report, listing, deep, " more folders");
    add_note(report, NoteKind::too_deep, start);
  }
}

// calloc, not a vector: pages that nothing writes (all past a 720 KB
// image) cost nothing until they are read, and then only the system's
// zero page.
// Memory running out throws as the standard library does; where there are
// no exceptions (the web page's module), the call ends in a trap.
DiskRoom zeroed_disk_room() {
  DiskRoom room(static_cast<std::byte*>(std::calloc(MAX_DISK_BYTES, 1)));
#if defined(__cpp_exceptions)
  if (room == nullptr) throw std::bad_alloc();
#else
  if (room == nullptr) __builtin_trap();
#endif
  return room;
}

}  // namespace

void FreeDiskRoom::operator()(std::byte* room) const { std::free(room); }

std::span<std::byte, MAX_DISK_BYTES> image_room(ChangeReport& report) {
  // A report made again (the page's, the fuzz target's) keeps its room.
  // Of `sav_sectors` only the sectors that records write are ever read,
  // and each record writes its sector whole, so it needs no clearing.
  if (report.image != nullptr && report.sav_sectors != nullptr) {
    std::memset(report.image.get(), 0, MAX_DISK_BYTES);
  } else {
    report.image = zeroed_disk_room();
    report.sav_sectors = zeroed_disk_room();
  }
  return std::span<std::byte, MAX_DISK_BYTES>(report.image.get(), MAX_DISK_BYTES);
}

void start_report_in_place(ChangeReport& report, std::size_t bytes_read,
                           std::uint64_t image_size) {
  // What the image holds past its first MAX_DISK_BYTES no file can reach.
  const auto kept = static_cast<std::size_t>(
      std::min<std::uint64_t>({bytes_read, image_size, MAX_DISK_BYTES}));
  const std::span<const std::byte> image(report.image.get(), kept);
  // Bytes read past the image's length (a file that shrank meanwhile)
  // are not the image's.
  if (bytes_read > kept) std::memset(report.image.get() + kept, 0, bytes_read - kept);
  report.image_size = image_size;
  report.image_blank = all_zero(image);
  report.image_like_sav = reads_as_records(image, image_size);
  report.records_for.fill(0);
  report.records = 0;
  report.records_past_table = 0;
  report.largest_sector = 0;
  report.first_record.fill(std::byte{0});
  report.trailing_bytes = 0;
  report.sav_unending = false;
}

void start_report(ChangeReport& report, std::span<const std::byte> image_start,
                  std::uint64_t image_size) {
  const auto room = image_room(report);
  const std::size_t given = std::min(image_start.size(), MAX_DISK_BYTES);
  if (given > 0) std::memcpy(room.data(), image_start.data(), given);
  start_report_in_place(report, given, image_size);
}

void add_sav_record(ChangeReport& report, const SectorRecord& record) {
  if (report.records == 0) {
    encode_record(record, report.first_record);
  }
  ++report.records;
  report.largest_sector = std::max(report.largest_sector, record.sector);
  if (record.sector >= MAX_DISK_SECTORS) {
    ++report.records_past_table;
    return;
  }
  ++report.records_for[record.sector];
  std::memcpy(report.sav_sectors.get() + std::size_t{record.sector} * SECTOR_SIZE,
              record.data.data(), SECTOR_SIZE);
}

std::size_t add_sav_bytes(ChangeReport& report, std::span<const std::byte> sav) {
  return for_each_record(sav, [&](const SectorRecord& record) { add_sav_record(report, record); });
}

void finish_report(ChangeReport& report, std::uint64_t trailing_bytes) {
  report.trailing_bytes = trailing_bytes;
  report.files.clear();
  report.warnings.clear();
  report.notes.clear();
  report.texts.clear();
  report.writes_boot = report.writes_fats = report.writes_folders = false;
  report.unowned_sectors = 0;
  if (report.image == nullptr) static_cast<void>(image_room(report));
  read_both_disks(report);
  report.file_system = report.before_files.found || report.after_files.found;
  list_changes(report);
  find_areas(report);
  find_warnings(report);
  find_notes(report);
}

const std::byte* merged_disk_sector(const ChangeReport& report, std::uint32_t sector) {
  if (report.image == nullptr || sector >= MAX_DISK_SECTORS) return nullptr;
  return merged_sector(report, sector);
}

std::string_view remark_text(const ChangeReport& report, const Remark& remark) {
  return std::string_view(report.texts).substr(remark.text_offset, remark.text_length);
}

const ListedEntry* entry_before(const ChangeReport& report, const FileChange& file) {
  return file.before == 0 ? nullptr : &report.before_files.entries[file.before - 1];
}

const ListedEntry* entry_after(const ChangeReport& report, const FileChange& file) {
  return file.after == 0 ? nullptr : &report.after_files.entries[file.after - 1];
}

void append_file_path(std::string& text, const ChangeReport& report, const FileChange& file) {
  if (file.after != 0) {
    append_path(text, report.after_files, file.after - 1);
  } else {
    append_path(text, report.before_files, file.before - 1);
  }
}

Damage file_damage(const ChangeReport& report, const FileChange& file) {
  const ListedEntry* entry = file.after != 0 ? entry_after(report, file) : entry_before(report, file);
  return entry->damage;
}

std::span<const std::uint16_t> file_sectors(const ChangeReport& report, const FileChange& file) {
  if (file.after != 0) return sectors_of(report.after_files, *entry_after(report, file));
  return sectors_of(report.before_files, *entry_before(report, file));
}

std::string_view change_name(Change change) {
  switch (change) {
    case Change::added:
      return "added";
    case Change::changed:
      return "changed";
    case Change::deleted:
      return "deleted";
    case Change::same:
      return "same";
  }
  return "same";
}

std::string_view warning_kind_name(WarningKind kind) {
  switch (kind) {
    case WarningKind::swapped:
      return SWAPPED_KIND;
    case WarningKind::not_a_sav:
      return NOT_A_SAV_KIND;
    case WarningKind::cut_record:
      return CUT_RECORD_KIND;
    case WarningKind::grows_image:
      return GROWS_IMAGE_KIND;
    case WarningKind::blank_image:
      return BLANK_IMAGE_KIND;
    case WarningKind::other_disk:
      return OTHER_DISK_KIND;
    case WarningKind::damage:
      return DAMAGE_KIND;
    case WarningKind::not_a_disk:
      return NOT_A_DISK_KIND;
  }
  return NOT_A_DISK_KIND;
}

std::string_view note_kind_name(NoteKind kind) {
  switch (kind) {
    case NoteKind::no_file_system:
      return NO_FILE_SYSTEM_KIND;
    case NoteKind::already_merged:
      return ALREADY_MERGED_KIND;
    case NoteKind::too_deep:
      return TOO_DEEP_KIND;
  }
  return NO_FILE_SYSTEM_KIND;
}

std::string_view damage_text(Damage damage) {
  switch (damage) {
    case Damage::none:
      return "";
    case Damage::bad_start:
      return DAMAGE_BAD_START;
    case Damage::runs_off:
      return DAMAGE_RUNS_OFF;
    case Damage::free_cluster:
      return DAMAGE_FREE_CLUSTER;
    case Damage::loops:
      return DAMAGE_LOOPS;
    case Damage::short_chain:
      return DAMAGE_SHORT_CHAIN;
    case Damage::long_chain:
      return DAMAGE_LONG_CHAIN;
    case Damage::cross_linked:
      return DAMAGE_CROSS_LINKED;
    case Damage::not_a_folder:
      return DAMAGE_NOT_A_FOLDER;
  }
  return "";
}

}  // namespace savtools

#include "change_report.hpp"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>

#include "report_texts.hpp"

namespace savtools {

namespace {

// Sizes of real floppies: a whole number of sectors from 160 KB to 2.88 MB.
constexpr std::uint64_t SMALLEST_DISK = std::uint64_t{160} * 1024;
constexpr std::uint64_t LARGEST_DISK = MAX_DISK_BYTES;
// Files named in the other-disk warning; the rest are counted.
constexpr std::size_t NAMED_FILES = 4;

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
  const std::size_t whole = std::min(image_start.size(), MAX_DISK_BYTES) / RECORD_SIZE;
  std::size_t plausible = 0;
  for (std::size_t i = 0; i < whole; ++i) {
    const SectorRecord record =
        parse_record(image_start.subspan(i * RECORD_SIZE).first<RECORD_SIZE>());
    if (record.sector < MAX_DISK_SECTORS) ++plausible;
  }
  return plausible * 2 > whole;
}

void add_warning(ChangeReport& report, WarningKind kind, std::size_t text_start) {
  report.warnings.push(Warning{kind, static_cast<std::uint32_t>(text_start),
                               static_cast<std::uint32_t>(report.texts.size() - text_start)});
}

void add_plain_warning(ChangeReport& report, WarningKind kind, std::string_view text) {
  const std::size_t start = report.texts.size();
  append_text(report.texts, text);
  add_warning(report, kind, start);
}

bool written(const ChangeReport& report, std::uint32_t sector) {
  return report.records_for[sector] != 0;
}

// The image after the merge, a sector at a time: what the sav file
// writes, else what the image holds.  `after` holds only the written
// sectors, so a report touches the image and the records, not a second
// copy of the whole disk.
const std::byte* merged_sector(const ChangeReport& report, std::uint32_t sector) {
  return (written(report, sector) ? report.after : report.before) +
         std::size_t{sector} * SECTOR_SIZE;
}

// Exchanges the written sectors of `before` and `after`: done once, the
// image in `before` is the merged one; done again, it is as it was.
void swap_written_sectors(ChangeReport& report) {
  std::array<std::byte, SECTOR_SIZE> held;
  for (std::uint32_t s = 0; s < MAX_DISK_SECTORS; ++s) {
    if (!written(report, s)) continue;
    std::byte* image = report.before + std::size_t{s} * SECTOR_SIZE;
    std::byte* sav = report.after + std::size_t{s} * SECTOR_SIZE;
    std::memcpy(held.data(), image, SECTOR_SIZE);
    std::memcpy(image, sav, SECTOR_SIZE);
    std::memcpy(sav, held.data(), SECTOR_SIZE);
  }
}

// --- Matching the files before and after -------------------------------

int compare_paths(std::span<const char> a, std::span<const char> b) {
  const std::size_t common = std::min(a.size(), b.size());
  const int order = common == 0 ? 0 : std::memcmp(a.data(), b.data(), common);
  if (order != 0) return order;
  return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

// The files (not folders) of a listing, ordered by path.
bool sorted_files(const FatListing& listing, Growable<std::uint32_t>& order) {
  for (std::uint32_t i = 0; i < listing.entries.size(); ++i) {
    if (!listing.entries[i].folder) order.push(i);
  }
  std::ranges::sort(order.view(), [&](std::uint32_t a, std::uint32_t b) {
    return compare_paths(path_of(listing, listing.entries[a]),
                         path_of(listing, listing.entries[b])) < 0;
  });
  return !order.failed();
}

// Whether the file's bytes are the same before and after, sector by sector.
bool same_bytes(const ChangeReport& report, const FatEntry& before, const FatEntry& after) {
  if (before.size != after.size || before.sector_count != after.sector_count) return false;
  const auto from = sectors_of(report.before_files, before);
  const auto to = sectors_of(report.after_files, after);
  std::uint64_t left = before.size;
  for (std::size_t i = 0; i < from.size(); ++i) {
    const std::size_t length = static_cast<std::size_t>(std::min<std::uint64_t>(left, SECTOR_SIZE));
    if (std::memcmp(report.before + std::size_t{from[i]} * SECTOR_SIZE,
                    merged_sector(report, to[i]), length) != 0) {
      return false;
    }
    left -= length;
  }
  return true;
}

FileChange change_of(const ChangeReport& report, const FatEntry* before, const FatEntry* after) {
  FileChange change;
  change.before_exists = before != nullptr;
  change.after_exists = after != nullptr;
  if (before != nullptr) change.before_size = before->size;
  if (after != nullptr) change.after_size = after->size;
  if (after == nullptr) {
    change.path = path_of(report.before_files, *before);
    change.sectors = sectors_of(report.before_files, *before);
    change.change = Change::deleted;
    return change;
  }
  change.path = path_of(report.after_files, *after);
  change.sectors = sectors_of(report.after_files, *after);
  change.change = before == nullptr                     ? Change::added
                  : same_bytes(report, *before, *after) ? Change::same
                                                        : Change::changed;
  return change;
}

bool list_changes(ChangeReport& report) {
  Growable<std::uint32_t> old_order;
  Growable<std::uint32_t> new_order;
  if (!sorted_files(report.before_files, old_order) ||
      !sorted_files(report.after_files, new_order)) {
    return false;
  }
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < old_order.size() || j < new_order.size()) {
    const FatEntry* before =
        i < old_order.size() ? &report.before_files.entries[old_order[i]] : nullptr;
    const FatEntry* after =
        j < new_order.size() ? &report.after_files.entries[new_order[j]] : nullptr;
    int order = before == nullptr ? 1 : after == nullptr ? -1 : 0;
    if (before != nullptr && after != nullptr) {
      order = compare_paths(path_of(report.before_files, *before),
                            path_of(report.after_files, *after));
    }
    report.files.push(change_of(report, order <= 0 ? before : nullptr,
                                order >= 0 ? after : nullptr));
    if (order <= 0) ++i;
    if (order >= 0) ++j;
  }
  // By group, then by path; a sort that needs no memory of its own.
  std::ranges::sort(report.files.view(), [](const FileChange& a, const FileChange& b) {
    if (a.change != b.change) return static_cast<int>(a.change) < static_cast<int>(b.change);
    return compare_paths(a.path, b.path) < 0;
  });
  return !report.files.failed();
}

// --- Areas and warnings -------------------------------------------------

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

// A sector of a file after the merge that the sav file does not write
// holds what the image held: right only if it was that file's already.
bool holds_old_data_of_same_file(const ChangeReport& report, std::span<const char> path,
                                 std::uint16_t sector) {
  const std::uint32_t owner = report.before_files.owner[sector];
  if (owner == 0) return false;
  const FatEntry& old = report.before_files.entries[owner - 1];
  return !old.folder && compare_paths(path_of(report.before_files, old), path) == 0;
}

// Names, after the texts' end, the files of the merged disk that hold
// sectors the sav file does not write and that were not already theirs:
// their data would be wrong.  Gives how many there are.
std::size_t name_files_with_wrong_data(ChangeReport& report) {
  std::size_t wrong = 0;
  for (const FileChange& file : report.files.view()) {
    if (!file.after_exists) continue;
    const bool bad = std::ranges::any_of(file.sectors, [&](std::uint16_t s) {
      return !written(report, s) && !holds_old_data_of_same_file(report, file.path, s);
    });
    if (!bad) continue;
    if (wrong < NAMED_FILES) {
      if (wrong > 0) append_text(report.texts, ", ");
      report.texts.append(file.path);
    }
    ++wrong;
  }
  if (wrong > NAMED_FILES) {
    append_text(report.texts, " and ");
    append_number(report.texts, wrong - NAMED_FILES);
    append_text(report.texts, FILES_MORE);
  }
  return wrong;
}

void warn_other_disk(ChangeReport& report) {
  const std::size_t start = report.texts.size();
  append_text(report.texts, OTHER_DISK_BEFORE);
  if (name_files_with_wrong_data(report) == 0) {
    report.texts.truncate(start);
    return;
  }
  append_text(report.texts, OTHER_DISK_AFTER);
  add_warning(report, WarningKind::other_disk, start);
}

// The blank-image sentence, and the files whose data the merged disk
// would lack where it has files at all.
void warn_blank_image(ChangeReport& report) {
  const std::size_t start = report.texts.size();
  append_text(report.texts, BLANK_IMAGE_TEXT);
  const std::size_t names_start = report.texts.size();
  append_text(report.texts, BLANK_IMAGE_FILES_BEFORE);
  if (name_files_with_wrong_data(report) == 0) {
    report.texts.truncate(names_start);
  } else {
    append_text(report.texts, BLANK_IMAGE_FILES_AFTER);
  }
  add_warning(report, WarningKind::blank_image, start);
}

// On a blank image only what the sav file writes is there: the merged
// disk's files and folders need every one of their sectors from it.
bool sav_brings_whole_disk(const ChangeReport& report) {
  const FatListing& after = report.after_files;
  if (after.found) {
    for (std::uint32_t s = 0; s < MAX_DISK_SECTORS; ++s) {
      const bool needed = after.use[s] == SectorUse::folder && after.owner[s] != 0;
      if (needed && !written(report, s)) return false;
    }
    return std::ranges::all_of(report.files.view(), [&](const FileChange& file) {
      return !file.after_exists ||
             std::ranges::all_of(file.sectors, [&](std::uint16_t s) { return written(report, s); });
    });
  }
  // No file system after the merge either: only a blank image says that
  // this is a mistake, and only a sav file of every sector makes it right.
  if (!report.image_blank || report.records == 0) return true;
  const std::uint64_t sectors =
      is_disk_size(report.image_size) ? report.image_size / SECTOR_SIZE : IMAGE_SECTORS;
  for (std::uint32_t s = 0; s < sectors; ++s) {
    if (!written(report, s)) return false;
  }
  return true;
}

std::uint64_t disk_sectors(const ChangeReport& report) {
  if (report.before_files.found) return report.before_files.layout.total_sectors;
  if (is_disk_size(report.image_size)) return report.image_size / SECTOR_SIZE;
  return IMAGE_SECTORS;
}

bool sav_mostly_past_disk(const ChangeReport& report) {
  const std::uint64_t end = std::min<std::uint64_t>(disk_sectors(report), MAX_DISK_SECTORS);
  std::uint64_t inside = 0;
  for (std::uint32_t s = 0; s < end; ++s) inside += report.records_for[s];
  return report.records > 0 && inside * 2 < report.records;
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
  if (!report.before_files.found && !sav_brings_whole_disk(report)) {
    warn_blank_image(report);
  }
  if (report.before_files.found && report.after_files.found) warn_other_disk(report);
  if (mostly_past) add_plain_warning(report, WarningKind::not_a_sav, NOT_A_SAV_TEXT);
  if (!report.image_blank && !is_disk_size(report.image_size)) {
    const std::size_t start = report.texts.size();
    append_text(report.texts, NOT_A_DISK_BEFORE);
    append_number(report.texts, report.image_size);
    append_text(report.texts, NOT_A_DISK_AFTER);
    add_warning(report, WarningKind::not_a_disk, start);
  }
}

void release_images(ChangeReport& report) {
  std::free(report.before);
  std::free(report.after);
  report.before = nullptr;
  report.after = nullptr;
}

}  // namespace

ChangeReport::~ChangeReport() { release_images(*this); }

std::span<std::byte, MAX_DISK_BYTES> image_room(ChangeReport& report) {
  // A report made again (the page's, the fuzz target's) keeps its room.
  // Of `after` only the sectors that records write are ever read, and
  // each record writes its sector whole, so it needs no clearing.
  if (report.before != nullptr && report.after != nullptr) {
    std::memset(report.before, 0, MAX_DISK_BYTES);
    return std::span<std::byte, MAX_DISK_BYTES>(report.before, MAX_DISK_BYTES);
  }
  release_images(report);
  // calloc: pages that nothing writes (all past a 720 KB image) cost
  // nothing until they are read, and then only the system's zero page.
  report.before = static_cast<std::byte*>(std::calloc(MAX_DISK_BYTES, 1));
  report.after = static_cast<std::byte*>(std::calloc(MAX_DISK_BYTES, 1));
  if (report.before == nullptr || report.after == nullptr) release_images(report);
  // A null span of the full extent tells the caller that memory ran out.
  return std::span<std::byte, MAX_DISK_BYTES>(report.before, MAX_DISK_BYTES);
}

void start_report_in_place(ChangeReport& report, std::size_t bytes_read,
                           std::uint64_t image_size) {
  // What the image holds past its first MAX_DISK_BYTES no file can reach.
  const auto kept = static_cast<std::size_t>(
      std::min<std::uint64_t>({bytes_read, image_size, MAX_DISK_BYTES}));
  const std::span<const std::byte> image(report.before, kept);
  // Bytes read past the image's length (a file that shrank meanwhile)
  // are not the image's.
  if (bytes_read > kept) std::memset(report.before + kept, 0, bytes_read - kept);
  report.image_size = image_size;
  report.image_blank = all_zero(image);
  report.image_like_sav = reads_as_records(image, image_size);
  report.records_for.fill(0);
  report.records = 0;
  report.records_past_table = 0;
  report.trailing_bytes = 0;
}

bool start_report(ChangeReport& report, std::span<const std::byte> image_start,
                  std::uint64_t image_size) {
  const auto room = image_room(report);
  if (room.data() == nullptr) return false;
  const std::size_t given = std::min(image_start.size(), MAX_DISK_BYTES);
  if (given > 0) std::memcpy(room.data(), image_start.data(), given);
  start_report_in_place(report, given, image_size);
  return true;
}

void add_sav_record(ChangeReport& report, const SectorRecord& record) {
  ++report.records;
  if (record.sector >= MAX_DISK_SECTORS) {
    ++report.records_past_table;
    return;
  }
  ++report.records_for[record.sector];
  std::memcpy(report.after + std::size_t{record.sector} * SECTOR_SIZE, record.data.data(),
              SECTOR_SIZE);
}

void add_sav_bytes(ChangeReport& report, std::span<const std::byte> sav) {
  const std::size_t whole = sav.size() / RECORD_SIZE;
  for (std::size_t i = 0; i < whole; ++i) {
    add_sav_record(report, parse_record(sav.subspan(i * RECORD_SIZE).first<RECORD_SIZE>()));
  }
}

bool finish_report(ChangeReport& report, std::uint64_t trailing_bytes) {
  report.trailing_bytes = trailing_bytes;
  report.files.clear();
  report.warnings.clear();
  report.texts.clear();
  report.writes_boot = report.writes_fats = report.writes_folders = false;
  report.unowned_sectors = 0;
  if (report.before == nullptr) return false;
  const DiskBytes image(report.before, MAX_DISK_BYTES);
  if (!read_fat12(image, report.before_files)) return false;
  swap_written_sectors(report);
  const bool merged_read = read_fat12(image, report.after_files);
  swap_written_sectors(report);
  if (!merged_read) return false;
  report.file_system = report.before_files.found || report.after_files.found;
  if (!list_changes(report)) return false;
  find_areas(report);
  find_warnings(report);
  return !report.warnings.failed() && !report.texts.failed();
}

std::span<const char> warning_text(const ChangeReport& report, const Warning& warning) {
  return report.texts.view().subspan(warning.text_offset, warning.text_length);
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
    case WarningKind::blank_image:
      return BLANK_IMAGE_KIND;
    case WarningKind::other_disk:
      return OTHER_DISK_KIND;
    case WarningKind::swapped:
      return SWAPPED_KIND;
    case WarningKind::not_a_sav:
      return NOT_A_SAV_KIND;
    case WarningKind::not_a_disk:
      return NOT_A_DISK_KIND;
  }
  return NOT_A_DISK_KIND;
}

}  // namespace savtools

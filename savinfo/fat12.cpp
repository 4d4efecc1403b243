#include "fat12.hpp"

#include <algorithm>

namespace savtools {

namespace {

constexpr std::size_t ENTRY_SIZE = 32;
constexpr std::uint32_t ENTRY_BYTES = 32;
constexpr std::uint32_t SECTOR_BYTES = 512;
constexpr std::uint32_t FAT12_MAX_CLUSTERS = 4084;
constexpr std::uint32_t FIRST_END_MARKER = 0xFF8;
constexpr std::uint8_t DELETED = 0xE5;
constexpr std::uint8_t KANJI_E5 = 0x05;  // a name that really starts with E5
constexpr std::uint8_t ATTR_VOLUME = 0x08;
constexpr std::uint8_t ATTR_FOLDER = 0x10;
constexpr std::uint8_t ATTR_LONG_NAME = 0x0F;
constexpr std::size_t MAX_PATH_BYTES = 1024;  // 16 levels of escaped 8.3 names

std::uint8_t byte_at(DiskBytes disk, std::size_t offset) {
  return std::to_integer<std::uint8_t>(disk[offset]);
}

std::uint32_t u16_at(DiskBytes disk, std::size_t offset) {
  return byte_at(disk, offset) | (std::uint32_t{byte_at(disk, offset + 1)} << 8U);
}

std::uint32_t u32_at(DiskBytes disk, std::size_t offset) {
  return u16_at(disk, offset) | (u16_at(disk, offset + 2) << 16U);
}

// Fills in what follows from the first four numbers, and checks that the
// whole layout fits on the disk and is FAT12.
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): both callers name what they pass
bool complete_layout(Fat12Layout& layout, std::uint32_t fat_count, std::uint32_t root_entries) {
  layout.root_sector = layout.fat_sector + fat_count * layout.fat_sectors;
  layout.root_sectors = (root_entries * ENTRY_BYTES + SECTOR_BYTES - 1) / SECTOR_BYTES;
  layout.data_sector = layout.root_sector + layout.root_sectors;
  if (layout.data_sector >= layout.total_sectors) return false;
  layout.clusters = (layout.total_sectors - layout.data_sector) / layout.sectors_per_cluster;
  // Entries that the FAT has room for, less the two reserved ones.
  const std::uint32_t fat_entries = layout.fat_sectors * SECTOR_BYTES * 2 / 3;
  if (fat_entries < 3) return false;
  layout.clusters = std::min(layout.clusters, fat_entries - 2);
  return layout.clusters >= 1 && layout.clusters <= FAT12_MAX_CLUSTERS;
}

bool layout_from_bpb(DiskBytes disk, Fat12Layout& layout) {
  const std::uint32_t bytes_per_sector = u16_at(disk, 11);
  const std::uint32_t per_cluster = byte_at(disk, 13);
  const std::uint32_t reserved = u16_at(disk, 14);
  const std::uint32_t fat_count = byte_at(disk, 16);
  const std::uint32_t root_entries = u16_at(disk, 17);
  std::uint32_t total = u16_at(disk, 19);
  if (total == 0) total = u32_at(disk, 32);
  const std::uint32_t media = byte_at(disk, 21);
  const std::uint32_t fat_sectors = u16_at(disk, 22);
  const bool power_of_two = per_cluster != 0 && (per_cluster & (per_cluster - 1)) == 0;
  if (bytes_per_sector != SECTOR_SIZE || !power_of_two || per_cluster > 64 || reserved == 0 ||
      reserved > 64 || fat_count == 0 || fat_count > 4 || root_entries == 0 ||
      root_entries > 4096 || media < 0xF0 || fat_sectors == 0 || fat_sectors > 12 ||
      total < 16 || total > MAX_DISK_SECTORS) {
    return false;
  }
  layout = Fat12Layout{total, per_cluster, reserved, fat_sectors};
  return complete_layout(layout, fat_count, root_entries);
}

// The MSX formats, known by the media byte that opens the FAT (and the
// two FF bytes after it, which a blank sector or a game's data lacks).
bool layout_from_media(DiskBytes disk, Fat12Layout& layout) {
  if (byte_at(disk, SECTOR_SIZE + 1) != 0xFF || byte_at(disk, SECTOR_SIZE + 2) != 0xFF) {
    return false;
  }
  switch (byte_at(disk, SECTOR_SIZE)) {
    case 0xF9:  // 720 KB: 80 tracks, 2 sides
      layout = Fat12Layout{1440, 2, 1, 3};
      return complete_layout(layout, 2, 112);
    case 0xF8:  // 360 KB: 80 tracks, 1 side
      layout = Fat12Layout{720, 2, 1, 2};
      return complete_layout(layout, 2, 112);
    default:
      return false;
  }
}

struct Walk {
  DiskBytes disk;
  FatListing& listing;
  std::array<char, MAX_PATH_BYTES> path{};
  std::size_t path_length = 0;
  bool out_of_memory = false;
};

std::uint32_t first_sector_of(const Fat12Layout& layout, std::uint32_t cluster) {
  return layout.data_sector + (cluster - 2) * layout.sectors_per_cluster;
}

bool valid_cluster(const Fat12Layout& layout, std::uint32_t cluster) {
  return cluster >= 2 && cluster < layout.clusters + 2;
}

// Takes the cluster for an entry, unless it is out of range or already
// taken (a chain that loops, or runs into another chain): then the chain
// ends before it.
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): the cluster comes first, as in its callers' loops
bool claim_cluster(Walk& walk, std::uint32_t cluster, std::uint32_t owner, SectorUse use) {
  const Fat12Layout& layout = walk.listing.layout;
  if (!valid_cluster(layout, cluster)) return false;
  const std::uint32_t first = first_sector_of(layout, cluster);
  if (walk.listing.owner[first] != 0) return false;
  for (std::uint32_t s = first; s < first + layout.sectors_per_cluster; ++s) {
    walk.listing.owner[s] = owner;
    walk.listing.use[s] = use;
  }
  return true;
}

std::uint32_t next_cluster(const Walk& walk, std::uint32_t cluster) {
  const std::uint32_t next = fat12_entry(walk.disk, walk.listing.layout, cluster);
  return next >= FIRST_END_MARKER ? 0 : next;  // 0 is never a valid cluster
}

void append_name(Growable<char>& text, std::span<const std::byte> field, bool first_field) {
  std::size_t length = field.size();
  while (length > 0 && field[length - 1] == std::byte{' '}) --length;
  for (std::size_t i = 0; i < length; ++i) {
    auto byte = std::to_integer<std::uint8_t>(field[i]);
    if (first_field && i == 0 && byte == KANJI_E5) byte = DELETED;
    append_name_byte(text, byte);
  }
}

// The entry's 8.3 name, escaped; a name of spaces shows its first one.
bool name_of(std::span<const std::byte, ENTRY_SIZE> entry, Growable<char>& name) {
  append_name(name, entry.first(8), true);
  if (name.size() == 0) append_name_byte(name, ' ');
  Growable<char> extension;
  append_name(extension, entry.subspan(8, 3), false);
  if (extension.size() > 0) {
    name.push('.');
    name.append(extension.view());
  }
  return !name.failed() && !extension.failed();
}

std::uint32_t entry_u32(std::span<const std::byte, ENTRY_SIZE> entry, std::size_t offset) {
  std::uint32_t value = 0;
  for (std::size_t i = 4; i-- > 0;) value = value * 256U + std::to_integer<std::uint32_t>(entry[offset + i]);
  return value;
}

// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): a run of sectors, then its depth
void walk_folder_sectors(Walk& walk, std::uint32_t first, std::uint32_t count, int depth,
                         bool& ended);

// Adds the entry, with its path and (for a file) the sectors that hold its
// bytes, and walks a folder's own entries.
void add_entry(Walk& walk, std::span<const std::byte, ENTRY_SIZE> entry, int depth) {
  FatListing& listing = walk.listing;
  Growable<char> name;
  if (!name_of(entry, name)) {
    walk.out_of_memory = true;
    return;
  }
  const std::size_t parent_length = walk.path_length;
  const std::size_t separator = parent_length == 0 ? 0 : 1;
  if (parent_length + separator + name.size() > walk.path.size()) return;
  if (separator != 0) walk.path[walk.path_length++] = '/';
  std::ranges::copy(name.view(), walk.path.begin() + static_cast<std::ptrdiff_t>(walk.path_length));
  walk.path_length += name.size();

  const auto attributes = std::to_integer<std::uint8_t>(entry[11]);
  FatEntry added;
  added.folder = (attributes & ATTR_FOLDER) != 0;
  added.size = added.folder ? 0 : entry_u32(entry, 28);
  added.path_offset = static_cast<std::uint32_t>(listing.paths.size());
  added.path_length = static_cast<std::uint32_t>(walk.path_length);
  added.sectors_offset = static_cast<std::uint32_t>(listing.sectors.size());
  const auto owner = static_cast<std::uint32_t>(listing.entries.size() + 1);
  if (!listing.paths.append(std::span<const char>(walk.path.data(), walk.path_length)) ||
      !listing.entries.push(added)) {
    walk.out_of_memory = true;
    walk.path_length = parent_length;
    return;
  }
  const std::uint32_t start = entry_u32(entry, 26) & 0xFFFFU;
  const std::uint32_t per_cluster = listing.layout.sectors_per_cluster;
  if (added.folder) {
    // A folder's chain has no length of its own: it ends at its end
    // marker, or where it loops or crosses another chain.
    bool ended = false;
    for (std::uint32_t c = start; !ended && depth + 1 < MAX_FOLDER_DEPTH &&
                                  claim_cluster(walk, c, owner, SectorUse::folder);
         c = next_cluster(walk, c)) {
      walk_folder_sectors(walk, first_sector_of(listing.layout, c), per_cluster, depth + 1,
                          ended);
    }
  } else {
    // Only the clusters its size needs; past them a chain holds nothing of it.
    std::uint32_t left = static_cast<std::uint32_t>(
        (std::uint64_t{added.size} + SECTOR_SIZE - 1) / SECTOR_SIZE);
    std::uint32_t counted = 0;
    for (std::uint32_t c = start;
         left > 0 && claim_cluster(walk, c, owner, SectorUse::file); c = next_cluster(walk, c)) {
      const std::uint32_t first = first_sector_of(listing.layout, c);
      for (std::uint32_t s = first; s < first + per_cluster && left > 0; ++s, --left) {
        if (!listing.sectors.push(static_cast<std::uint16_t>(s))) walk.out_of_memory = true;
        ++counted;
      }
    }
    listing.entries[owner - 1].sector_count = counted;
  }
  walk.path_length = parent_length;
}

// Reads COUNT sectors of directory entries from FIRST.  ENDED is set at
// the end marker, which ends the whole folder.
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): a run of sectors, then its depth
void walk_folder_sectors(Walk& walk, std::uint32_t first, std::uint32_t count, int depth,
                         bool& ended) {
  for (std::uint32_t s = first; s < first + count && !ended && !walk.out_of_memory; ++s) {
    if (s >= walk.listing.layout.total_sectors) {
      ended = true;
      return;
    }
    for (std::size_t at = 0; at < SECTOR_SIZE; at += ENTRY_SIZE) {
      const auto entry = walk.disk.subspan(std::size_t{s} * SECTOR_SIZE + at).first<ENTRY_SIZE>();
      const auto first_byte = std::to_integer<std::uint8_t>(entry[0]);
      const auto attributes = std::to_integer<std::uint8_t>(entry[11]);
      if (first_byte == 0) {
        ended = true;
        return;
      }
      const bool skipped = first_byte == DELETED || first_byte == '.' ||
                           (attributes & 0x3F) == ATTR_LONG_NAME ||
                           (attributes & ATTR_VOLUME) != 0;
      if (!skipped) add_entry(walk, entry, depth);
      if (walk.out_of_memory) return;
    }
  }
}

void mark_areas(FatListing& listing) {
  const Fat12Layout& layout = listing.layout;
  for (std::uint32_t s = 0; s < layout.data_sector; ++s) {
    listing.use[s] = s < layout.fat_sector    ? SectorUse::boot
                     : s < layout.root_sector ? SectorUse::fat
                                              : SectorUse::folder;
  }
}

}  // namespace

void append_name_byte(Growable<char>& text, std::uint8_t byte) {
  const bool plain = byte >= 0x20 && byte < 0x7F && byte != '\\' && byte != '/' && byte != '<' &&
                     byte != '>' && byte != '"' && byte != '&';
  if (plain) {
    text.push(static_cast<char>(byte));
    return;
  }
  constexpr const char* DIGITS = "0123456789ABCDEF";
  const char escaped[4] = {'\\', 'x', DIGITS[byte >> 4U], DIGITS[byte & 0xFU]};
  text.append(escaped);
}

bool find_fat12_layout(DiskBytes disk, Fat12Layout& layout) {
  return layout_from_bpb(disk, layout) || layout_from_media(disk, layout);
}

std::uint32_t fat12_entry(DiskBytes disk, const Fat12Layout& layout, std::uint32_t cluster) {
  // Entry n is 12 bits at byte n * 1.5: the low 12 bits of a 16-bit word
  // for an even n, the high 12 for an odd one.
  const std::size_t offset = std::size_t{cluster} + cluster / 2;
  if (offset + 1 >= std::size_t{layout.fat_sectors} * SECTOR_SIZE) return 0xFFF;
  const std::uint32_t word =
      u16_at(disk, std::size_t{layout.fat_sector} * SECTOR_SIZE + offset);
  return (cluster % 2 == 0) ? (word & 0xFFFU) : (word >> 4U);
}

bool read_fat12(DiskBytes disk, FatListing& listing) {
  listing.found = false;
  listing.layout = Fat12Layout{};
  listing.entries.clear();
  listing.paths.clear();
  listing.sectors.clear();
  listing.owner.fill(0);
  listing.use.fill(SectorUse::none);
  if (!find_fat12_layout(disk, listing.layout)) return true;
  listing.found = true;
  mark_areas(listing);
  Walk walk{disk, listing};
  bool ended = false;
  walk_folder_sectors(walk, listing.layout.root_sector, listing.layout.root_sectors, 0, ended);
  return !walk.out_of_memory && !listing.entries.failed() && !listing.paths.failed() &&
         !listing.sectors.failed();
}

}  // namespace savtools

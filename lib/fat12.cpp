#include "savtools/fat12.hpp"

#include <algorithm>
#include <string_view>

namespace savtools {

namespace {

// The boot sector's BPB, by its offsets.
constexpr std::size_t BPB_BYTES_PER_SECTOR = 11;
constexpr std::size_t BPB_SECTORS_PER_CLUSTER = 13;
constexpr std::size_t BPB_RESERVED_SECTORS = 14;
constexpr std::size_t BPB_FAT_COUNT = 16;
constexpr std::size_t BPB_ROOT_ENTRIES = 17;
constexpr std::size_t BPB_TOTAL_SECTORS_16 = 19;
constexpr std::size_t BPB_MEDIA = 21;
constexpr std::size_t BPB_FAT_SECTORS = 22;
constexpr std::size_t BPB_TOTAL_SECTORS_32 = 32;

using namespace dir_entry;
constexpr std::size_t ENTRY_SIZE = dir_entry::SIZE;
constexpr std::uint8_t ATTR_RESERVED = 0xC0;
constexpr std::uint32_t BAD_CLUSTER = FAT12_BAD_CLUSTER;
constexpr std::uint32_t FIRST_END_MARKER = FAT12_FIRST_END_MARKER;

// Each cluster a file's chain passes costs its sectors; past this many,
// chains that reach clusters of other entries stop there.  A sane disk
// uses each sector once; only a disk made to be hostile reaches this.
constexpr std::uint32_t SECTOR_BUDGET = 64 * MAX_DISK_SECTORS;

// The longest path: MAX_FOLDER_DEPTH + 1 escaped 8.3 names, joined.
constexpr std::size_t MAX_NAME_TEXT = 4 * NAME_FIELD + 1;

std::uint8_t byte_at(std::span<const std::byte> bytes, std::size_t offset) {
  return std::to_integer<std::uint8_t>(bytes[offset]);
}

// Little-endian, byte by byte.
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): where, then how many, as a span's subspan
std::uint32_t little_endian(std::span<const std::byte> bytes, std::size_t offset,
                            std::size_t count) {
  std::uint32_t value = 0;
  for (std::size_t i = count; i-- > 0;) value = (value << 8U) | byte_at(bytes, offset + i);
  return value;
}

// Fills in what follows from the numbers given, and checks that the whole
// layout fits on the disk and is FAT12.
bool complete_layout(Fat12Layout& layout, std::uint32_t root_entries) {
  layout.root_sector = layout.fat_sector + layout.fat_count * layout.fat_sectors;
  layout.root_sectors =
      static_cast<std::uint32_t>((root_entries * ENTRY_SIZE + SECTOR_SIZE - 1) / SECTOR_SIZE);
  layout.data_sector = layout.root_sector + layout.root_sectors;
  if (layout.data_sector >= layout.total_sectors) return false;
  layout.clusters = (layout.total_sectors - layout.data_sector) / layout.sectors_per_cluster;
  // Cells that the FAT has room for, less the two reserved ones.
  const auto cells = static_cast<std::uint32_t>(layout.fat_sectors * SECTOR_SIZE * 2 / 3);
  if (cells < 3) return false;
  layout.clusters = std::min(layout.clusters, cells - 2);
  return layout.clusters >= 1 && layout.clusters <= FAT12_MAX_CLUSTERS;
}

// The formats that a media byte alone names, as MSX-DOS knows them: every
// one has a reserved boot sector and two FATs.
struct MediaFormat {
  std::uint8_t media;
  std::uint32_t total_sectors;
  std::uint32_t sectors_per_cluster;
  std::uint32_t fat_sectors;
  std::uint32_t root_entries;
};

constexpr MediaFormat MEDIA_FORMATS[] = {
    {0xF8, 720, 2, 2, 112},    // one side, 80 tracks of 9 sectors (360 KB)
    {0xF9, 1440, 2, 3, 112},   // two sides, 80 of 9 (720 KB)
    {0xFA, 640, 2, 1, 112},    // one side, 80 of 8 (320 KB)
    {0xFB, 1280, 2, 2, 112},   // two sides, 80 of 8 (640 KB)
    {0xFC, 360, 1, 2, 64},     // one side, 40 of 9 (180 KB)
    {0xFD, 720, 2, 2, 112},    // two sides, 40 of 9 (360 KB)
    {0xFE, 320, 1, 1, 64},     // one side, 40 of 8 (160 KB)
    {0xFF, 640, 2, 1, 112},    // two sides, 40 of 8 (320 KB)
    {0xF0, 2880, 1, 9, 224},   // two sides, 80 of 18 (1.44 MB)
    {0xF0, 5760, 2, 9, 240},   // two sides, 80 of 36 (2.88 MB)
};

// The media byte opens the FAT, followed by two FF bytes, which a blank
// sector or a game's data lacks.
bool layout_from_media(DiskBytes disk, std::uint64_t disk_sectors, Fat12Layout& layout) {
  if (byte_at(disk, SECTOR_SIZE + 1) != 0xFF || byte_at(disk, SECTOR_SIZE + 2) != 0xFF) {
    return false;
  }
  const std::uint8_t media = byte_at(disk, SECTOR_SIZE);
  const MediaFormat* chosen = nullptr;
  for (const MediaFormat& format : MEDIA_FORMATS) {
    if (format.media != media) continue;
    // F0 is both 1.44 MB and 2.88 MB: the image's length tells.
    if (chosen == nullptr || format.total_sectors == disk_sectors) chosen = &format;
  }
  if (chosen == nullptr) return false;
  layout = Fat12Layout{};
  layout.total_sectors = chosen->total_sectors;
  layout.sectors_per_cluster = chosen->sectors_per_cluster;
  layout.fat_sector = 1;
  layout.fat_sectors = chosen->fat_sectors;
  layout.fat_count = 2;
  return complete_layout(layout, chosen->root_entries);
}

bool valid_cluster(const Fat12Layout& layout, std::uint32_t cluster) {
  return cluster >= 2 && cluster < layout.clusters + 2;
}

using Entry = std::span<const std::byte, ENTRY_SIZE>;

bool is_dot_entry(Entry entry) {
  static constexpr char DOT[] = ".          ";
  static constexpr char DOT_DOT[] = "..         ";
  const auto matches = [&](const char* name) {
    for (std::size_t i = 0; i < NAME_FIELD; ++i) {
      if (byte_at(entry, i) != static_cast<std::uint8_t>(name[i])) return false;
    }
    return true;
  };
  return matches(DOT) || matches(DOT_DOT);
}

struct Walk {
  DiskBytes disk;
  FatListing& listing;
  std::uint32_t sectors_spent = 0;
};

void add_damage(FatListing& listing, std::uint32_t index, Damage damage) {
  ListedEntry& entry = listing.entries[index];
  if (entry.damage == Damage::none) {
    entry.damage = damage;
    ++listing.damaged_entries;
  } else if (damage < entry.damage) {
    // The most basic fault is kept, whichever was met first.
    entry.damage = damage;
  }
}

// Cluster CLUSTER is reached by entry ME (index + 1).  Two entries that
// reach one cluster are both cross-linked, whichever came first.
// Gives whether another entry reached it before.
bool reach(Walk& walk, std::uint32_t cluster, std::uint32_t me) {
  FatListing& listing = walk.listing;
  const std::uint32_t first = listing.reached_by[cluster];
  if (first == 0) {
    listing.reached_by[cluster] = me;
    return false;
  }
  if (first == me) return false;
  add_damage(listing, first - 1, Damage::cross_linked);
  add_damage(listing, me - 1, Damage::cross_linked);
  return true;
}

// The first COUNT sectors of a cluster, held by entry ME from its place in
// it on: the first reach of a sector names its owner.
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): the cluster, then whose, then how much
void hold_sectors(Walk& walk, std::uint32_t cluster, std::uint32_t me, std::uint32_t count,
                  SectorUse use) {
  FatListing& listing = walk.listing;
  const std::uint32_t first = first_sector_of(listing.layout, cluster);
  for (std::uint32_t s = first; s < first + count; ++s) {
    ListedEntry& entry = listing.entries[me - 1];
    if (listing.owner[s] == 0) {
      listing.owner[s] = me;
      listing.position[s] = static_cast<std::uint16_t>(entry.sector_count);
      listing.use[s] = use;
    } else if (listing.owner[s] != me) {
      listing.shared[s] = true;
    }
    listing.sectors.push_back(static_cast<std::uint16_t>(s));
    ++entry.sector_count;
  }
}

// A cluster that a chain reaches must be in use: a free one (a cell of 0)
// ends the chain before it, as `fsck.fat` cuts it.
bool is_free(const Walk& walk, std::uint32_t cluster) {
  return fat12_cell(walk.disk, walk.listing.layout, cluster) == 0;
}

// The next cluster of a chain, or the fault that ends it there.  0 at a
// plain end.
std::uint32_t next_in_chain(const Walk& walk, std::uint32_t cluster, Damage& fault) {
  const std::uint32_t cell = fat12_cell(walk.disk, walk.listing.layout, cluster);
  if (cell >= FIRST_END_MARKER) return 0;
  if (!valid_cluster(walk.listing.layout, cell)) {
    fault = Damage::runs_off;  // 1, past the last cluster, reserved or bad
  } else if (is_free(walk, cell)) {
    fault = Damage::free_cluster;
  }
  return fault == Damage::none ? cell : 0;
}

// Follows a file's chain to its end, listing the sectors that hold its
// bytes.  Every file is followed whole, so what it holds never depends on
// which entry came first; only past SECTOR_BUDGET do chains stop where
// they meet another entry's clusters.
void walk_file(Walk& walk, std::uint32_t index) {
  FatListing& listing = walk.listing;
  const Fat12Layout& layout = listing.layout;
  ListedEntry& entry = listing.entries[index];
  const std::uint32_t me = index + 1;
  entry.sectors_offset = static_cast<std::uint32_t>(listing.sectors.size());
  const std::uint64_t needed_sectors = (std::uint64_t{entry.size} + SECTOR_SIZE - 1) / SECTOR_SIZE;
  const std::uint64_t needed_clusters =
      (needed_sectors + layout.sectors_per_cluster - 1) / layout.sectors_per_cluster;
  std::uint32_t cluster = entry.first_cluster;
  if (cluster == 0) {
    if (entry.size > 0) add_damage(listing, index, Damage::short_chain);
    return;
  }
  if (!valid_cluster(layout, cluster)) {
    add_damage(listing, index, Damage::bad_start);
    return;
  }
  if (is_free(walk, cluster)) {
    add_damage(listing, index, Damage::free_cluster);
    return;
  }
  std::uint64_t walked = 0;
  for (;;) {
    if (listing.walked_by[cluster] == me) {
      add_damage(listing, index, Damage::loops);
      return;
    }
    listing.walked_by[cluster] = me;
    const bool met_another = reach(walk, cluster, me);
    walk.sectors_spent += layout.sectors_per_cluster;
    if (met_another && walk.sectors_spent > SECTOR_BUDGET) return;
    if (walked < needed_clusters) {
      const std::uint64_t left = needed_sectors - walked * layout.sectors_per_cluster;
      const auto count =
          static_cast<std::uint32_t>(std::min<std::uint64_t>(left, layout.sectors_per_cluster));
      hold_sectors(walk, cluster, me, count, SectorUse::file);
    }
    ++walked;
    Damage fault = Damage::none;
    const std::uint32_t next = next_in_chain(walk, cluster, fault);
    if (fault != Damage::none) {
      add_damage(listing, index, fault);
      return;
    }
    if (next == 0) break;
    cluster = next;
  }
  if (walked < needed_clusters) add_damage(listing, index, Damage::short_chain);
  if (walked > needed_clusters) add_damage(listing, index, Damage::long_chain);
}

// A folder's sectors: the root's run, or a folder's own in the listing.
// Kept as indices, since reading the folder adds to the listing's sectors.
struct FolderSectors {
  bool root;
  std::uint32_t first;  // the root's first sector, or an index into the listing's
  std::uint32_t count;
};

std::uint32_t sector_at(const FatListing& listing, const FolderSectors& sectors,
                        std::uint32_t i) {
  return sectors.root ? sectors.first + i : listing.sectors[sectors.first + i];
}

void read_folder_sectors(Walk& walk, FolderSectors sectors, std::uint32_t parent,
                         std::uint8_t depth);

// Follows a folder's chain, listing its sectors, then reads its entries
// and the folders among them.  A cluster that another entry reached first
// ends the folder there, so each folder sector is read once.
void walk_folder(Walk& walk, std::uint32_t index) {
  FatListing& listing = walk.listing;
  const Fat12Layout& layout = listing.layout;
  const std::uint32_t me = index + 1;
  {
    ListedEntry& entry = listing.entries[index];
    entry.sectors_offset = static_cast<std::uint32_t>(listing.sectors.size());
    if (entry.depth > MAX_FOLDER_DEPTH) {
      entry.too_deep = true;
      ++listing.too_deep_folders;
      return;
    }
  }
  std::uint32_t cluster = listing.entries[index].first_cluster;
  if (!valid_cluster(layout, cluster)) {
    add_damage(listing, index, Damage::bad_start);
    return;
  }
  if (is_free(walk, cluster)) {
    add_damage(listing, index, Damage::free_cluster);
    return;
  }
  for (;;) {
    if (listing.walked_by[cluster] == me) {
      add_damage(listing, index, Damage::loops);
      break;
    }
    listing.walked_by[cluster] = me;
    if (reach(walk, cluster, me)) break;
    hold_sectors(walk, cluster, me, layout.sectors_per_cluster, SectorUse::folder);
    Damage fault = Damage::none;
    const std::uint32_t next = next_in_chain(walk, cluster, fault);
    if (fault != Damage::none) {
      add_damage(listing, index, fault);
      break;
    }
    if (next == 0) break;
    cluster = next;
  }
  const ListedEntry& entry = listing.entries[index];
  if (entry.sector_count == 0) return;
  // A folder begins with its "." and ".." entries; clusters that do not
  // are some file's bytes, and their "entries" would be noise.
  const std::uint32_t first = listing.sectors[entry.sectors_offset];
  const auto bytes = walk.disk.subspan(std::size_t{first} * SECTOR_SIZE).first<SECTOR_SIZE>();
  if (!is_dot_entry(bytes.first<ENTRY_SIZE>()) ||
      !is_dot_entry(bytes.subspan<ENTRY_SIZE, ENTRY_SIZE>())) {
    add_damage(listing, index, Damage::not_a_folder);
    return;
  }
  const auto depth = static_cast<std::uint8_t>(entry.depth + 1);
  read_folder_sectors(walk, {false, entry.sectors_offset, entry.sector_count}, me, depth);
}

bool is_listed(Entry entry) {
  const std::uint8_t first = byte_at(entry, 0);
  const std::uint8_t attributes = byte_at(entry, ATTRIBUTES);
  return first != DELETED && !is_dot_entry(entry) &&
         (attributes & 0x3FU) != ATTR_LONG_NAME && (attributes & ATTR_VOLUME) == 0;
}

// Reads the entries of a folder's sectors up to its end marker, then
// follows the folders among them.
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): the folder, then its depth
void read_folder_sectors(Walk& walk, FolderSectors sectors, std::uint32_t parent,
                         std::uint8_t depth) {
  FatListing& listing = walk.listing;
  const auto begin = static_cast<std::uint32_t>(listing.entries.size());
  bool ended = false;
  for (std::uint32_t i = 0; i < sectors.count && !ended; ++i) {
    const std::uint32_t s = sector_at(listing, sectors, i);
    listing.read_as_folder[s] = true;
    for (std::size_t at = 0; at < SECTOR_SIZE; at += ENTRY_SIZE) {
      const Entry entry = walk.disk.subspan(std::size_t{s} * SECTOR_SIZE + at).first<ENTRY_SIZE>();
      if (byte_at(entry, 0) == END_OF_FOLDER) {
        ended = true;
        break;
      }
      if (!is_listed(entry)) continue;
      ListedEntry listed;
      for (std::size_t k = 0; k < NAME_FIELD; ++k) listed.name[k] = byte_at(entry, k);
      listed.folder = (byte_at(entry, ATTRIBUTES) & ATTR_FOLDER) != 0;
      listed.depth = depth;
      listed.parent = parent;
      listed.first_cluster = little_endian(entry, FIRST_CLUSTER, 2);
      listed.size = listed.folder ? 0 : little_endian(entry, FILE_SIZE, 4);
      listing.entries.push_back(listed);
    }
  }
  const auto end = static_cast<std::uint32_t>(listing.entries.size());
  for (std::uint32_t i = begin; i < end; ++i) {
    if (listing.entries[i].folder) walk_folder(walk, i);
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

void find_lost_clusters(DiskBytes disk, FatListing& listing) {
  const Fat12Layout& layout = listing.layout;
  for (std::uint32_t c = 2; c < layout.clusters + 2; ++c) {
    const std::uint32_t cell = fat12_cell(disk, layout, c);
    const bool in_use = cell != 0 && cell != BAD_CLUSTER;
    if (in_use && listing.reached_by[c] == 0) {
      listing.lost[c] = true;
      ++listing.lost_clusters;
    }
  }
}

void clear_listing(FatListing& listing) {
  listing.found = false;
  listing.layout = Fat12Layout{};
  listing.entries.clear();
  listing.sectors.clear();
  listing.owner.fill(0);
  listing.position.fill(0);
  listing.shared.fill(false);
  listing.read_as_folder.fill(false);
  listing.use.fill(SectorUse::none);
  listing.lost.fill(false);
  listing.lost_clusters = 0;
  listing.damaged_entries = 0;
  listing.too_deep_folders = 0;
  listing.reached_by.fill(0);
  listing.walked_by.fill(0);
}

// Spells one byte of a name into OUT; gives how many characters.
std::size_t spell_name_byte(std::uint8_t byte, char* out) {
  const bool plain = byte >= 0x20 && byte < 0x7F && byte != '\\' && byte != '/' && byte != '<' &&
                     byte != '>' && byte != '"' && byte != '&';
  if (plain) {
    out[0] = static_cast<char>(byte);
    return 1;
  }
  constexpr const char* DIGITS = "0123456789ABCDEF";
  out[0] = '\\';
  out[1] = 'x';
  out[2] = DIGITS[byte >> 4U];
  out[3] = DIGITS[byte & 0xFU];
  return 4;
}

using NameText = std::array<char, MAX_NAME_TEXT>;

// The entry's 8.3 name, escaped.  A name of spaces, which nothing could
// show, is spelled as one escaped space.
std::size_t spell_name(const ListedEntry& entry, NameText& out) {
  std::size_t length = 0;
  std::size_t name_end = NAME_BYTES;
  while (name_end > 0 && entry.name[name_end - 1] == ' ') --name_end;
  for (std::size_t i = 0; i < name_end; ++i) {
    const std::uint8_t byte = i == 0 && entry.name[0] == KANJI_E5 ? DELETED : entry.name[i];
    length += spell_name_byte(byte, out.data() + length);
  }
  if (name_end == 0) {
    for (const char c : std::string_view("\\x20")) out[length++] = c;
  }
  std::size_t extension_end = EXTENSION_BYTES;
  while (extension_end > 0 && entry.name[EXTENSION + extension_end - 1] == ' ') {
    --extension_end;
  }
  if (extension_end > 0) out[length++] = '.';
  for (std::size_t i = 0; i < extension_end; ++i) {
    length += spell_name_byte(entry.name[EXTENSION + i], out.data() + length);
  }
  return length;
}

// The entry's folders and itself, the root's entry first; gives how many.
std::size_t lineage(const FatListing& listing, std::uint32_t index,
                    std::array<std::uint32_t, MAX_FOLDER_DEPTH + 1>& out) {
  std::size_t count = 0;
  for (std::uint32_t i = index + 1; i != 0 && count < out.size();
       i = listing.entries[i - 1].parent) {
    out[count++] = i - 1;
  }
  std::reverse(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(count));
  return count;
}

}  // namespace

void append_name_byte(std::string& text, std::uint8_t byte) {
  std::array<char, 4> spelled;
  const std::size_t length = spell_name_byte(byte, spelled.data());
  text.append(spelled.data(), length);
}

void append_entry_name(std::string& text, const std::array<std::uint8_t, 11>& name) {
  ListedEntry entry;
  entry.name = name;
  NameText spelled;
  const std::size_t length = spell_name(entry, spelled);
  text.append(spelled.data(), length);
}

void append_path(std::string& text, const FatListing& listing, std::uint32_t index) {
  std::array<std::uint32_t, MAX_FOLDER_DEPTH + 1> levels;
  const std::size_t count = lineage(listing, index, levels);
  NameText name;
  for (std::size_t i = 0; i < count; ++i) {
    if (i > 0) text += '/';
    const std::size_t length = spell_name(listing.entries[levels[i]], name);
    text.append(name.data(), length);
  }
}

// Orders two names, each with the '/' that follows it where it is not the
// last of its path: an escaped name holds no '/', so the first level of
// two paths that differs decides, as it would in the whole paths compared
// byte by byte.
int compare_levels(const ListedEntry& a, bool a_more, const ListedEntry& b, bool b_more) {
  NameText a_name;
  NameText b_name;
  std::size_t a_length = spell_name(a, a_name);
  std::size_t b_length = spell_name(b, b_name);
  if (a_more) a_name[a_length++] = '/';
  if (b_more) b_name[b_length++] = '/';
  const std::size_t common = std::min(a_length, b_length);
  for (std::size_t k = 0; k < common; ++k) {
    const auto x = static_cast<unsigned char>(a_name[k]);
    const auto y = static_cast<unsigned char>(b_name[k]);
    if (x != y) return x < y ? -1 : 1;
  }
  return a_length < b_length ? -1 : a_length > b_length ? 1 : 0;
}

int compare_paths(const FatListing& a, std::uint32_t a_index, const FatListing& b,
                  std::uint32_t b_index) {
  // Two entries of one folder, the common case of a sort, differ in their
  // own names alone.
  if (&a == &b && a.entries[a_index].parent == b.entries[b_index].parent) {
    return compare_levels(a.entries[a_index], false, b.entries[b_index], false);
  }
  std::array<std::uint32_t, MAX_FOLDER_DEPTH + 1> a_levels;
  std::array<std::uint32_t, MAX_FOLDER_DEPTH + 1> b_levels;
  const std::size_t a_count = lineage(a, a_index, a_levels);
  const std::size_t b_count = lineage(b, b_index, b_levels);
  for (std::size_t i = 0; i < a_count && i < b_count; ++i) {
    if (&a == &b && a_levels[i] == b_levels[i]) continue;
    const int order = compare_levels(a.entries[a_levels[i]], i + 1 < a_count,
                                     b.entries[b_levels[i]], i + 1 < b_count);
    if (order != 0) return order;
  }
  return a_count < b_count ? -1 : a_count > b_count ? 1 : 0;
}

bool layout_from_bpb(std::span<const std::byte> boot_sector, Fat12Layout& layout) {
  if (boot_sector.size() < SECTOR_SIZE) return false;
  const std::uint32_t bytes_per_sector = little_endian(boot_sector, BPB_BYTES_PER_SECTOR, 2);
  const std::uint32_t per_cluster = byte_at(boot_sector, BPB_SECTORS_PER_CLUSTER);
  const std::uint32_t reserved = little_endian(boot_sector, BPB_RESERVED_SECTORS, 2);
  const std::uint32_t fat_count = byte_at(boot_sector, BPB_FAT_COUNT);
  const std::uint32_t root_entries = little_endian(boot_sector, BPB_ROOT_ENTRIES, 2);
  std::uint32_t total = little_endian(boot_sector, BPB_TOTAL_SECTORS_16, 2);
  if (total == 0) total = little_endian(boot_sector, BPB_TOTAL_SECTORS_32, 4);
  const std::uint32_t media = byte_at(boot_sector, BPB_MEDIA);
  const std::uint32_t fat_sectors = little_endian(boot_sector, BPB_FAT_SECTORS, 2);
  const bool power_of_two = per_cluster != 0 && (per_cluster & (per_cluster - 1)) == 0;
  if (bytes_per_sector != SECTOR_SIZE || !power_of_two || per_cluster > 64 || reserved == 0 ||
      reserved > 64 || fat_count == 0 || fat_count > 4 || root_entries == 0 ||
      root_entries > 4096 || media < 0xF0 || fat_sectors == 0 || fat_sectors > 12 ||
      total < 16 || total > MAX_DISK_SECTORS) {
    return false;
  }
  layout = Fat12Layout{};
  layout.total_sectors = total;
  layout.sectors_per_cluster = per_cluster;
  layout.fat_sector = reserved;
  layout.fat_sectors = fat_sectors;
  layout.fat_count = fat_count;
  layout.from_bpb = true;
  return complete_layout(layout, root_entries);
}

bool find_fat12_layout(DiskBytes disk, std::uint64_t disk_sectors, Fat12Layout& layout) {
  return layout_from_bpb(disk.first<SECTOR_SIZE>(), layout) ||
         layout_from_media(disk, disk_sectors, layout);
}

std::uint32_t fat12_cell(DiskBytes disk, const Fat12Layout& layout, std::uint32_t cluster) {
  // Cell n is 12 bits at byte n * 1.5: the low 12 bits of a 16-bit word
  // for an even n, the high 12 for an odd one.
  const std::size_t offset = fat12_cell_offset(cluster);
  if (offset + 1 >= std::size_t{layout.fat_sectors} * SECTOR_SIZE) return FAT12_END_OF_CHAIN;
  const std::uint32_t word =
      little_endian(disk, std::size_t{layout.fat_sector} * SECTOR_SIZE + offset, 2);
  return (cluster % 2 == 0) ? (word & 0xFFFU) : (word >> 4U);
}

void read_fat12(DiskBytes disk, const Fat12Layout& layout, FatListing& listing) {
  clear_listing(listing);
  listing.found = true;
  listing.layout = layout;
  mark_areas(listing);
  Walk walk{disk, listing};
  read_folder_sectors(walk, {true, layout.root_sector, layout.root_sectors}, 0, 1);
  // Files last: a folder's sectors are read once, by the first folder
  // that reaches them, and files are followed whole.
  for (std::uint32_t i = 0; i < listing.entries.size(); ++i) {
    if (!listing.entries[i].folder) walk_file(walk, i);
  }
  find_lost_clusters(disk, listing);
}

void read_fat12(DiskBytes disk, std::uint64_t disk_sectors, FatListing& listing) {
  Fat12Layout layout;
  if (!find_fat12_layout(disk, disk_sectors, layout)) {
    clear_listing(listing);
    return;
  }
  read_fat12(disk, layout, listing);
}

bool looks_like_folder_sector(SectorBytes sector) {
  static constexpr std::string_view REFUSED = "\"*+,./:;<=>?[\\]|";
  bool in_use = false;
  for (std::size_t at = 0; at < SECTOR_SIZE; at += ENTRY_SIZE) {
    const Entry entry = sector.subspan(at).first<ENTRY_SIZE>();
    const std::uint8_t first = byte_at(entry, 0);
    if (first == END_OF_FOLDER) break;
    const std::uint8_t attributes = byte_at(entry, ATTRIBUTES);
    if (first == DELETED || (attributes & 0x3FU) == ATTR_LONG_NAME) continue;
    if ((attributes & ATTR_RESERVED) != 0 || first == ' ') return false;
    if (little_endian(entry, FIRST_CLUSTER, 2) >= CLUSTER_TABLE_SIZE) return false;
    if (!is_dot_entry(entry)) {
      for (std::size_t i = 0; i < NAME_FIELD; ++i) {
        const std::uint8_t byte = byte_at(entry, i);
        const bool control = byte < 0x20 && !(i == 0 && byte == KANJI_E5);
        const bool lower_case = byte >= 'a' && byte <= 'z';
        if (control || byte == 0x7F || lower_case || REFUSED.find(static_cast<char>(byte)) !=
                                                         std::string_view::npos) {
          return false;
        }
      }
    }
    in_use = true;
  }
  return in_use;
}

}  // namespace savtools

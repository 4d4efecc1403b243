#include "savtools/fat12_writer.hpp"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace savtools {

namespace {

using namespace dir_entry;

// The disk as a change sees it: its bytes, its listing, and the folder the
// change is in (index + 1 into the listing's entries; 0 for the root).
struct Edit {
  WritableDisk disk;
  FatListing& listing;
  std::uint32_t folder = 0;

  [[nodiscard]] const Fat12Layout& layout() const { return listing.layout; }
  [[nodiscard]] DiskBytes view() const { return DiskBytes(disk.bytes.data(), MAX_DISK_BYTES); }
  [[nodiscard]] std::uint32_t cluster_bytes() const {
    return layout().sectors_per_cluster * static_cast<std::uint32_t>(SECTOR_SIZE);
  }
  std::byte* sector(std::uint32_t s) const { return disk.bytes.data() + std::size_t{s} * SECTOR_SIZE; }
  std::byte* entry_at(std::uint32_t s, std::size_t slot) const {
    return sector(s) + slot * dir_entry::SIZE;
  }
};

std::uint32_t cell(const Edit& edit, std::uint32_t cluster) {
  return fat12_cell(edit.view(), edit.layout(), cluster);
}

// Writes a cluster's cell into every copy of the FAT alike.
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): the cluster, then its cell, as in a FAT
void set_cell(const Edit& edit, std::uint32_t cluster, std::uint32_t value) {
  const Fat12Layout& layout = edit.layout();
  for (std::uint32_t copy = 0; copy < layout.fat_count; ++copy) {
    std::byte* fat = edit.sector(layout.fat_sector + copy * layout.fat_sectors);
    std::byte* at = fat + fat12_cell_offset(cluster);
    const auto low = std::to_integer<std::uint32_t>(at[0]);
    const auto high = std::to_integer<std::uint32_t>(at[1]);
    if (cluster % 2 == 0) {
      at[0] = static_cast<std::byte>(value & 0xFFU);
      at[1] = static_cast<std::byte>((high & 0xF0U) | ((value >> 8U) & 0x0FU));
    } else {
      at[0] = static_cast<std::byte>((low & 0x0FU) | ((value & 0x0FU) << 4U));
      at[1] = static_cast<std::byte>((value >> 4U) & 0xFFU);
    }
  }
}

// The lowest free cluster from FROM on, or 0 where none is left.
std::uint32_t next_free_cluster(const Edit& edit, std::uint32_t from) {
  for (std::uint32_t c = std::max<std::uint32_t>(from, 2); c < edit.layout().clusters + 2; ++c) {
    if (cell(edit, c) == 0) return c;
  }
  return 0;
}

std::uint32_t free_clusters(const Edit& edit) {
  std::uint32_t count = 0;
  for (std::uint32_t c = 2; c < edit.layout().clusters + 2; ++c) {
    if (cell(edit, c) == 0) ++count;
  }
  return count;
}

// The clusters of a whole chain, which the checker has found sound.
template <typename Visit>
void for_each_cluster(const Edit& edit, std::uint32_t first, Visit visit) {
  std::uint32_t guard = edit.layout().clusters;
  for (std::uint32_t c = first; c >= 2 && c < edit.layout().clusters + 2 && guard-- > 0;) {
    const std::uint32_t next = cell(edit, c);
    visit(c);
    if (next >= FAT12_FIRST_END_MARKER) break;
    c = next;
  }
}

std::uint32_t chain_length(const Edit& edit, std::uint32_t first) {
  std::uint32_t count = 0;
  for_each_cluster(edit, first, [&](std::uint32_t) { ++count; });
  return count;
}

void free_chain(const Edit& edit, std::uint32_t first) {
  // Each cell is read before it is freed, so the walk goes on.
  std::uint32_t c = first;
  std::uint32_t guard = edit.layout().clusters;
  while (c >= 2 && c < edit.layout().clusters + 2 && guard-- > 0) {
    const std::uint32_t next = cell(edit, c);
    set_cell(edit, c, 0);
    if (next >= FAT12_FIRST_END_MARKER) break;
    c = next;
  }
}

// A disk that the checker finds broken is not written into: a change
// there could only spread the damage.
bool sound(const FatListing& listing) {
  return listing.damaged_entries == 0 && listing.lost_clusters == 0;
}

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '.')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '.')) text.remove_suffix(1);
  return text;
}

// Finds a folder by its path as savinfo prints it; "" is the root.
bool find_folder(const FatListing& listing, std::string_view path, std::uint32_t& folder) {
  folder = 0;
  if (path.empty()) return true;
  std::string text;
  for (std::uint32_t i = 0; i < listing.entries.size(); ++i) {
    if (!listing.entries[i].folder) continue;
    text.clear();
    append_path(text, listing, i);
    if (text == path) {
      folder = i + 1;
      return !listing.entries[i].too_deep;
    }
  }
  return false;
}

bool find_entry(const FatListing& listing, std::string_view path, std::uint32_t& index) {
  std::string text;
  for (std::uint32_t i = 0; i < listing.entries.size(); ++i) {
    text.clear();
    append_path(text, listing, i);
    if (text == path) {
      index = i;
      return true;
    }
  }
  return false;
}

// --- Names -------------------------------------------------------------

// One character of a name from the computer, in UTF-8: its code point,
// and how many bytes it took.  A byte that starts no character is one of
// its own (U+FFFD, which no 8.3 name holds).
std::uint32_t next_code_point(std::string_view text, std::size_t& at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned first = byte(at);
  std::size_t length = first < 0x80 ? 1 : (first & 0xE0U) == 0xC0 ? 2 : (first & 0xF0U) == 0xE0 ? 3
                       : (first & 0xF8U) == 0xF0                    ? 4
                                                                    : 0;
  if (length == 0 || at + length > text.size()) {
    ++at;
    return 0xFFFD;
  }
  std::uint32_t code = length == 1 ? first : first & (0x7FU >> length);
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0U) != 0x80) {
      ++at;
      return 0xFFFD;
    }
    code = (code << 6U) | (byte(at + i) & 0x3FU);
  }
  at += length;
  return code;
}

// The byte an 8.3 name holds for a character, or 0 for one that DOS
// refuses.  Letters become upper case; half-width katakana, as Japanese
// MSX disks write names, become their JIS X 0201 bytes.
std::uint8_t dos_byte(std::uint32_t code) {
  static constexpr std::string_view ALLOWED = "!#$%&'()-@^_`{}~";
  if (code >= 'a' && code <= 'z') return static_cast<std::uint8_t>(code - 'a' + 'A');
  if ((code >= 'A' && code <= 'Z') || (code >= '0' && code <= '9')) {
    return static_cast<std::uint8_t>(code);
  }
  if (code < 0x80 && ALLOWED.find(static_cast<char>(code)) != std::string_view::npos) {
    return static_cast<std::uint8_t>(code);
  }
  if (code >= 0xFF61 && code <= 0xFF9F) return static_cast<std::uint8_t>(code - 0xFF61 + 0xA1);
  return 0;
}

// Maps one part of a name (its base or its extension) into FIELD.
// Gives whether anything had to change.
bool map_part(std::string_view part, std::span<std::uint8_t> field) {
  std::ranges::fill(field, static_cast<std::uint8_t>(' '));
  bool changed = false;
  std::size_t length = 0;
  for (std::size_t at = 0; at < part.size();) {
    const std::uint32_t code = next_code_point(part, at);
    std::uint8_t byte = dos_byte(code);
    if (byte == 0) {
      byte = '_';
      changed = true;
    }
    if (length == field.size()) {
      changed = true;
      break;
    }
    field[length++] = byte;
  }
  return changed;
}

bool same_name(const std::array<std::uint8_t, 11>& a, const ListedEntry& entry) {
  return std::ranges::equal(a, entry.name);
}

// The entry of the folder with that 8.3 name, if any.
const ListedEntry* entry_named(const Edit& edit, const std::array<std::uint8_t, 11>& name,
                               std::uint32_t* index = nullptr) {
  for (std::uint32_t i = 0; i < edit.listing.entries.size(); ++i) {
    const ListedEntry& entry = edit.listing.entries[i];
    if (entry.parent == edit.folder && same_name(name, entry)) {
      if (index != nullptr) *index = i;
      return &entry;
    }
  }
  return nullptr;
}

// The name as it maps, before it is compared with the folder's entries.
MappedName plain_mapping(std::string_view computer_name) {
  MappedName mapped;
  const std::string_view name = trimmed(computer_name);
  // Cut by hand, not with substr: its check of the bounds can throw, and
  // that would bring an abort path (and its imports) into the web module.
  const std::size_t dot = std::min(name.rfind('.'), name.size());
  std::string_view base(name.data(), dot);
  std::string_view extension;
  if (dot < name.size()) extension = std::string_view(name.data() + dot + 1, name.size() - dot - 1);
  if (base.empty()) {
    base = extension;
    extension = {};
  }
  mapped.changed = map_part(base, std::span(mapped.name).first(NAME_BYTES));
  mapped.changed = map_part(extension, std::span(mapped.name).subspan(EXTENSION)) || mapped.changed;
  if (mapped.name[0] == ' ') {
    mapped.name[0] = '_';
    mapped.changed = true;
  }
  if (mapped.name[0] == DELETED) mapped.name[0] = KANJI_E5;
  return mapped;
}

MappedName map_name(const Edit& edit, std::string_view computer_name, bool for_folder) {
  MappedName mapped = plain_mapping(computer_name);
  const ListedEntry* met = entry_named(edit, mapped.name);
  if (met == nullptr) return mapped;
  if (!mapped.changed && !met->folder && !for_folder) {
    mapped.replaces = true;
    return mapped;
  }
  // A changed name, or one that meets what it cannot replace: "~1", "~2"...
  // in the last characters of the name, as DOS makes short names.
  std::size_t base_length = NAME_BYTES;
  while (base_length > 0 && mapped.name[base_length - 1] == ' ') --base_length;
  const std::array<std::uint8_t, 11> original = mapped.name;
  for (unsigned n = 1; n < 1000000; ++n) {
    char digits[8];
    std::size_t count = 0;
    for (unsigned v = n; v != 0; v /= 10) digits[count++] = static_cast<char>('0' + v % 10);
    const std::size_t tail = count + 1;
    const std::size_t keep = std::min(base_length, NAME_BYTES - tail);
    mapped.name = original;
    std::fill(mapped.name.begin() + static_cast<std::ptrdiff_t>(keep),
              mapped.name.begin() + NAME_BYTES, static_cast<std::uint8_t>(' '));
    mapped.name[keep] = '~';
    for (std::size_t i = 0; i < count; ++i) {
      mapped.name[keep + 1 + i] = static_cast<std::uint8_t>(digits[count - 1 - i]);
    }
    if (entry_named(edit, mapped.name) == nullptr) break;
  }
  mapped.changed = true;
  return mapped;
}

// --- Entries -------------------------------------------------------------

// The sectors of the folder a change is in: the root's run, or a
// subfolder's own.
template <typename Visit>
bool for_each_folder_sector(const Edit& edit, Visit visit) {
  if (edit.folder == 0) {
    for (std::uint32_t i = 0; i < edit.layout().root_sectors; ++i) {
      if (visit(edit.layout().root_sector + i)) return true;
    }
    return false;
  }
  for (const std::uint16_t s : sectors_of(edit.listing, edit.listing.entries[edit.folder - 1])) {
    if (visit(std::uint32_t{s})) return true;
  }
  return false;
}

struct Slot {
  std::uint32_t sector = 0;
  std::size_t index = 0;
  bool found = false;
};

// The first free entry of the folder: deleted, or where the folder ends.
Slot first_free_slot(const Edit& edit) {
  Slot slot;
  for_each_folder_sector(edit, [&](std::uint32_t s) {
    for (std::size_t i = 0; i < SECTOR_SIZE / dir_entry::SIZE; ++i) {
      const auto first = std::to_integer<std::uint8_t>(edit.entry_at(s, i)[0]);
      if (first == END_OF_FOLDER || first == DELETED) {
        slot = {s, i, true};
        return true;
      }
    }
    return false;
  });
  return slot;
}

// The slot of the entry that the listing holds as INDEX.
Slot slot_of(const Edit& edit, std::uint32_t index) {
  const ListedEntry& wanted = edit.listing.entries[index];
  Slot slot;
  Edit in_parent{edit.disk, edit.listing, wanted.parent};
  for_each_folder_sector(in_parent, [&](std::uint32_t s) {
    for (std::size_t i = 0; i < SECTOR_SIZE / dir_entry::SIZE; ++i) {
      const std::byte* entry = edit.entry_at(s, i);
      const auto first = std::to_integer<std::uint8_t>(entry[0]);
      if (first == END_OF_FOLDER) return true;
      const auto attributes = std::to_integer<std::uint8_t>(entry[ATTRIBUTES]);
      if (first == DELETED || (attributes & ATTR_VOLUME) != 0) continue;
      const auto start = static_cast<std::uint32_t>(std::to_integer<unsigned>(entry[FIRST_CLUSTER]) |
                                                    (std::to_integer<unsigned>(entry[FIRST_CLUSTER + 1]) << 8U));
      const bool same = std::memcmp(entry, wanted.name.data(), NAME_FIELD) == 0 &&
                        start == wanted.first_cluster;
      if (same) {
        slot = {s, i, true};
        return true;
      }
    }
    return false;
  });
  return slot;
}

void put_u16(std::byte* at, std::uint32_t value) {
  at[0] = static_cast<std::byte>(value & 0xFFU);
  at[1] = static_cast<std::byte>((value >> 8U) & 0xFFU);
}

void put_u32(std::byte* at, std::uint32_t value) {
  put_u16(at, value & 0xFFFFU);
  put_u16(at + 2, value >> 16U);
}

// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): the fields in their order on the disk
void write_entry(std::byte* at, const std::array<std::uint8_t, 11>& name, std::uint8_t attributes,
                 std::uint32_t first_cluster, std::uint32_t size, const DosTime& time) {
  std::memset(at, 0, dir_entry::SIZE);
  for (std::size_t i = 0; i < NAME_FIELD; ++i) at[i] = static_cast<std::byte>(name[i]);
  at[ATTRIBUTES] = static_cast<std::byte>(attributes);
  const unsigned year = std::clamp(time.year, 1980U, 2107U) - 1980U;
  put_u16(at + WRITE_TIME, (time.hour << 11U) | (time.minute << 5U) | (time.second / 2U));
  put_u16(at + WRITE_DATE, (year << 9U) | (time.month << 5U) | time.day);
  put_u16(at + FIRST_CLUSTER, first_cluster);
  put_u32(at + FILE_SIZE, size);
}

// Writes an entry into a slot.  Taking the folder's end marker moves the
// end one entry on: that entry, never read before, is cleared of whatever
// it held, so that nothing past the end is read as an entry.
void fill_slot(const Edit& edit, const Slot& slot, const std::array<std::uint8_t, 11>& name,
               std::uint8_t attributes, std::uint32_t first_cluster, std::uint32_t size,
               const DosTime& time) {
  std::byte* at = edit.entry_at(slot.sector, slot.index);
  const bool was_end = std::to_integer<std::uint8_t>(at[0]) == END_OF_FOLDER;
  write_entry(at, name, attributes, first_cluster, size, time);
  if (!was_end) return;
  bool passed = false;
  for_each_folder_sector(edit, [&](std::uint32_t s) {
    for (std::size_t i = 0; i < SECTOR_SIZE / dir_entry::SIZE; ++i) {
      if (!passed) {
        passed = s == slot.sector && i == slot.index;
        continue;
      }
      std::byte* next = edit.entry_at(s, i);
      if (std::to_integer<std::uint8_t>(next[0]) != END_OF_FOLDER) {
        std::memset(next, 0, dir_entry::SIZE);
      }
      return true;
    }
    return false;
  });
}

// Takes the lowest free clusters, in order, for COUNT clusters' worth,
// chained and ended; gives the first (0 for none).
std::uint32_t allocate_chain(const Edit& edit, std::uint32_t count) {
  std::uint32_t first = 0;
  std::uint32_t last = 0;
  std::uint32_t from = 2;
  for (std::uint32_t n = 0; n < count; ++n) {
    const std::uint32_t c = next_free_cluster(edit, from);
    // The caller counted the free clusters first.
    set_cell(edit, c, FAT12_END_OF_CHAIN);
    if (last != 0) set_cell(edit, last, c);
    if (first == 0) first = c;
    last = c;
    from = c + 1;
  }
  return first;
}

void zero_cluster(const Edit& edit, std::uint32_t cluster) {
  std::memset(edit.sector(first_sector_of(edit.layout(), cluster)), 0,
              std::size_t{edit.cluster_bytes()});
}

// Grows a full subfolder by one cluster, zeroed, and gives its first slot.
Slot grow_folder(const Edit& edit) {
  const ListedEntry& folder = edit.listing.entries[edit.folder - 1];
  std::uint32_t last = 0;
  for_each_cluster(edit, folder.first_cluster, [&](std::uint32_t c) { last = c; });
  const std::uint32_t added = allocate_chain(edit, 1);
  set_cell(edit, last, added);
  zero_cluster(edit, added);
  return {first_sector_of(edit.layout(), added), 0, true};
}

// The room a change needs, in clusters, against what the disk has free:
// NO_ROOM with both in bytes where it is short.
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): needed, then what the change frees
bool room_for(const Edit& edit, std::uint32_t needed, std::uint32_t freed, EditResult& result) {
  const std::uint32_t available = free_clusters(edit) + freed;
  if (needed <= available) return true;
  result.outcome = EditOutcome::no_room;
  result.bytes_free = std::uint64_t{available} * edit.cluster_bytes();
  result.bytes_needed = std::uint64_t{needed} * edit.cluster_bytes();
  return false;
}

// Reads the disk and checks that it may be written into; finds the folder.
bool start_edit(WritableDisk disk, FatListing& listing, std::string_view folder,
                EditResult& result, std::uint32_t& folder_index) {
  read_fat12(DiskBytes(disk.bytes.data(), MAX_DISK_BYTES), disk.sectors, listing);
  if (!listing.found) {
    result.outcome = EditOutcome::no_file_system;
    return false;
  }
  if (!sound(listing)) {
    result.outcome = EditOutcome::damaged;
    return false;
  }
  if (!find_folder(listing, folder, folder_index)) {
    result.outcome = EditOutcome::no_folder;
    return false;
  }
  return true;
}

// A subfolder holds nothing but its "." and ".." entries.
bool folder_is_empty(const Edit& edit, std::uint32_t index) {
  return std::ranges::none_of(edit.listing.entries, [&](const ListedEntry& entry) {
    return entry.parent == index + 1;
  });
}

}  // namespace

// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): the folder, then the name, as a path reads
EditResult map_file_name(WritableDisk disk, std::string_view folder,
                         std::string_view computer_name) {
  EditResult result;
  // Large (tables for every sector and cluster of the largest floppy): on
  // the heap, for the one change it serves.
  const auto room = std::make_unique<FatListing>();
  std::uint32_t folder_index = 0;
  if (!start_edit(disk, *room, folder, result, folder_index)) return result;
  const Edit edit{disk, *room, folder_index};
  result.mapped = map_name(edit, computer_name, false);
  result.bytes_free = std::uint64_t{free_clusters(edit)} * edit.cluster_bytes();
  return result;
}

// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): the folder, then the name, as a path reads
EditResult put_file(WritableDisk disk, std::string_view folder, std::string_view computer_name,
                    std::span<const std::byte> bytes, const DosTime& time) {
  EditResult result;
  const auto room = std::make_unique<FatListing>();
  std::uint32_t folder_index = 0;
  if (!start_edit(disk, *room, folder, result, folder_index)) return result;
  const Edit edit{disk, *room, folder_index};
  result.mapped = map_name(edit, computer_name, false);
  if (bytes.size() > 0xFFFFFFFFU) {
    result.outcome = EditOutcome::no_room;
    result.bytes_free = std::uint64_t{free_clusters(edit)} * edit.cluster_bytes();
    result.bytes_needed = bytes.size();
    return result;
  }

  // What goes: the file it replaces, whose clusters and slot come free.
  std::uint32_t replaced = 0;
  std::uint32_t freed = 0;
  if (result.mapped.replaces) {
    entry_named(edit, result.mapped.name, &replaced);
    const ListedEntry& old = edit.listing.entries[replaced];
    if (old.first_cluster != 0) freed = chain_length(edit, old.first_cluster);
  }
  const std::uint32_t needed =
      static_cast<std::uint32_t>((bytes.size() + edit.cluster_bytes() - 1) / edit.cluster_bytes());
  // A full folder takes a cluster more, unless the replaced entry's slot
  // comes free; a full root folder cannot grow.
  Slot slot = first_free_slot(edit);
  const bool reuses_slot = !slot.found && result.mapped.replaces;
  const bool grows = !slot.found && !reuses_slot;
  if (grows && folder_index == 0) {
    result.outcome = EditOutcome::root_full;
    return result;
  }
  if (!room_for(edit, needed + (grows ? 1U : 0U), freed, result)) return result;

  if (result.mapped.replaces) {
    const Slot old_slot = slot_of(edit, replaced);
    edit.entry_at(old_slot.sector, old_slot.index)[0] = static_cast<std::byte>(DELETED);
    const ListedEntry& old = edit.listing.entries[replaced];
    if (old.first_cluster != 0) free_chain(edit, old.first_cluster);
    slot = first_free_slot(edit);
  }
  if (grows) slot = grow_folder(edit);
  const std::uint32_t first = allocate_chain(edit, needed);
  std::size_t written = 0;
  for_each_cluster(edit, first, [&](std::uint32_t c) {
    std::byte* at = edit.sector(first_sector_of(edit.layout(), c));
    const std::size_t count = std::min<std::size_t>(edit.cluster_bytes(), bytes.size() - written);
    std::memcpy(at, bytes.data() + written, count);
    // The rest of the last sector written is zeros, as DOS leaves it.
    const std::size_t sector_end = (count + SECTOR_SIZE - 1) / SECTOR_SIZE * SECTOR_SIZE;
    std::memset(at + count, 0, sector_end - count);
    written += count;
  });
  fill_slot(edit, slot, result.mapped.name, ATTR_ARCHIVE, first,
            static_cast<std::uint32_t>(bytes.size()), time);
  return result;
}

// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): the folder, then the name, as a path reads
EditResult make_folder(WritableDisk disk, std::string_view parent, std::string_view computer_name,
                       const DosTime& time) {
  EditResult result;
  const auto room = std::make_unique<FatListing>();
  std::uint32_t folder_index = 0;
  if (!start_edit(disk, *room, parent, result, folder_index)) return result;
  const Edit edit{disk, *room, folder_index};
  // A name that needs no change and is there already is taken.
  const MappedName plain = plain_mapping(computer_name);
  if (!plain.changed && entry_named(edit, plain.name) != nullptr) {
    result.mapped = plain;
    result.outcome = EditOutcome::name_taken;
    return result;
  }
  result.mapped = map_name(edit, computer_name, true);
  Slot slot = first_free_slot(edit);
  const bool grows = !slot.found;
  if (grows && folder_index == 0) {
    result.outcome = EditOutcome::root_full;
    return result;
  }
  if (!room_for(edit, 1U + (grows ? 1U : 0U), 0, result)) return result;
  if (grows) slot = grow_folder(edit);
  const std::uint32_t cluster = allocate_chain(edit, 1);
  zero_cluster(edit, cluster);
  std::byte* own = edit.sector(first_sector_of(edit.layout(), cluster));
  static constexpr std::array<std::uint8_t, 11> DOT{'.', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
  static constexpr std::array<std::uint8_t, 11> DOT_DOT{'.', '.', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
  const std::uint32_t parent_cluster =
      folder_index == 0 ? 0 : edit.listing.entries[folder_index - 1].first_cluster;
  write_entry(own, DOT, ATTR_FOLDER, cluster, 0, time);
  write_entry(own + dir_entry::SIZE, DOT_DOT, ATTR_FOLDER, parent_cluster, 0, time);
  fill_slot(edit, slot, result.mapped.name, ATTR_FOLDER, cluster, 0, time);
  return result;
}

EditResult delete_entry(WritableDisk disk, std::string_view path) {
  EditResult result;
  const auto room = std::make_unique<FatListing>();
  std::uint32_t folder_index = 0;
  if (!start_edit(disk, *room, "", result, folder_index)) return result;
  FatListing& listing = *room;
  std::uint32_t index = 0;
  if (!find_entry(listing, path, index)) {
    result.outcome = EditOutcome::no_file;
    return result;
  }
  const ListedEntry& entry = listing.entries[index];
  const Edit edit{disk, listing, entry.parent};
  if (entry.folder && !folder_is_empty(edit, index)) {
    result.outcome = EditOutcome::not_empty;
    return result;
  }
  const Slot slot = slot_of(edit, index);
  if (!slot.found) {
    result.outcome = EditOutcome::no_file;
    return result;
  }
  edit.entry_at(slot.sector, slot.index)[0] = static_cast<std::byte>(DELETED);
  if (entry.first_cluster != 0) free_chain(edit, entry.first_cluster);
  return result;
}

void append_mapped_name(std::string& text, const MappedName& name) {
  append_entry_name(text, name.name);
}

std::string_view edit_outcome_name(EditOutcome outcome) {
  switch (outcome) {
    case EditOutcome::done:
      return "done";
    case EditOutcome::no_file_system:
      return "no-file-system";
    case EditOutcome::damaged:
      return "damaged";
    case EditOutcome::no_folder:
      return "no-folder";
    case EditOutcome::no_room:
      return "no-room";
    case EditOutcome::root_full:
      return "root-full";
    case EditOutcome::no_file:
      return "no-file";
    case EditOutcome::not_empty:
      return "not-empty";
    case EditOutcome::name_taken:
      return "name-taken";
  }
  return "done";
}

std::string_view edit_outcome_text(EditOutcome outcome) {
  switch (outcome) {
    case EditOutcome::done:
      return "done";
    case EditOutcome::no_file_system:
      return "the disk holds no FAT12 file system to put files into";
    case EditOutcome::damaged:
      return "the disk's file system is damaged, and nothing is written into it";
    case EditOutcome::no_folder:
      return "there is no such folder on the disk";
    case EditOutcome::no_room:
      return "there is not room enough on the disk";
    case EditOutcome::root_full:
      return "the root folder is full: it holds no more entries, and cannot grow";
    case EditOutcome::no_file:
      return "there is no such file on the disk";
    case EditOutcome::not_empty:
      return "the folder is not empty";
    case EditOutcome::name_taken:
      return "a file or folder of that name is there already";
  }
  return "";
}

}  // namespace savtools

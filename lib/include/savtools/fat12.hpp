// A FAT12 reader and checker for floppy images that trusts nothing in
// them.  Every offset is checked against the disk; each file's chain is
// followed on its own, so what is listed of one file never depends on the
// order of the entries; loops, chains that run off the disk or into a free
// cluster, clusters that two entries share, chains that disagree with a
// size, folders that are not folders and clusters in use by no entry are
// found as `fsck.fat -n` finds them.  The work is bounded whatever the disk
// holds: each folder sector is read once, and folders nest no deeper than
// MAX_FOLDER_DEPTH.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "savtools/sav_format.hpp"

namespace savtools {

// The largest floppy, 2.88 MB.  A boot sector that claims more is absurd,
// and no sector past it can belong to a file.
inline constexpr std::uint32_t MAX_DISK_SECTORS = 5760;
inline constexpr std::size_t MAX_DISK_BYTES = std::size_t{MAX_DISK_SECTORS} * SECTOR_SIZE;
// FAT12 numbers its clusters from 2 and has fewer than 4085 of them.
inline constexpr std::uint32_t FAT12_MAX_CLUSTERS = 4084;
inline constexpr std::uint32_t CLUSTER_TABLE_SIZE = FAT12_MAX_CLUSTERS + 2;
// Folders nested deeper than this are listed but not read: MS-DOS paths
// end at 64 characters, about eight levels.
inline constexpr int MAX_FOLDER_DEPTH = 16;

using DiskBytes = std::span<const std::byte, MAX_DISK_BYTES>;

// A directory entry, by its offsets, and the attributes the code tells
// apart.
namespace dir_entry {
inline constexpr std::size_t SIZE = 32;
inline constexpr std::size_t NAME = 0;  // 8 bytes of name, 3 of extension
inline constexpr std::size_t NAME_BYTES = 8;
inline constexpr std::size_t EXTENSION = 8;
inline constexpr std::size_t EXTENSION_BYTES = 3;
inline constexpr std::size_t NAME_FIELD = 11;
inline constexpr std::size_t ATTRIBUTES = 11;
inline constexpr std::size_t WRITE_TIME = 22;
inline constexpr std::size_t WRITE_DATE = 24;
inline constexpr std::size_t FIRST_CLUSTER = 26;
inline constexpr std::size_t FILE_SIZE = 28;
inline constexpr std::uint8_t END_OF_FOLDER = 0x00;  // first byte: no entry here or after
inline constexpr std::uint8_t DELETED = 0xE5;        // first byte: a free entry
inline constexpr std::uint8_t KANJI_E5 = 0x05;       // first byte: a name that starts with E5
inline constexpr std::uint8_t ATTR_VOLUME = 0x08;
inline constexpr std::uint8_t ATTR_FOLDER = 0x10;
inline constexpr std::uint8_t ATTR_ARCHIVE = 0x20;
inline constexpr std::uint8_t ATTR_LONG_NAME = 0x0F;
}  // namespace dir_entry

// FAT cells that end a chain, and the one that marks a bad cluster.
inline constexpr std::uint32_t FAT12_END_OF_CHAIN = 0xFFF;
inline constexpr std::uint32_t FAT12_FIRST_END_MARKER = 0xFF8;
inline constexpr std::uint32_t FAT12_BAD_CLUSTER = 0xFF7;

struct Fat12Layout {
  std::uint32_t total_sectors = 0;
  std::uint32_t sectors_per_cluster = 0;
  std::uint32_t fat_sector = 0;   // the first FAT, right after the boot area
  std::uint32_t fat_sectors = 0;  // of one FAT
  std::uint32_t fat_count = 0;
  std::uint32_t root_sector = 0;  // after every FAT
  std::uint32_t root_sectors = 0;
  std::uint32_t data_sector = 0;  // cluster 2
  std::uint32_t clusters = 0;     // data clusters, numbered from 2
  bool from_bpb = false;          // else from the media byte that opens the FAT
};

// What each sector of the disk is for.
enum class SectorUse : std::uint8_t { none, boot, fat, folder, file };

// What a check of the disk finds wrong with one file or folder: of all it
// finds, the one first in this list.
enum class Damage : std::uint8_t {
  none,
  bad_start,     // its first cluster is not one of the disk's
  not_a_folder,  // a folder whose first entries are not its "." and ".."
  runs_off,      // its chain leads to a cluster the disk does not have
  free_cluster,  // its chain leads into a free cluster
  loops,         // its chain comes back on itself
  short_chain,   // its chain ends before its size
  long_chain,    // its chain goes on past its size
  cross_linked,  // it shares a cluster with another file or folder
};

// One file or folder as the disk lists it.  Its path is made when it is
// shown (append_path), from its name and its parent's, so a disk of
// deep folders costs a few bytes an entry, not a path each.
struct ListedEntry {
  std::array<std::uint8_t, 11> name{};  // as on the disk, padded with spaces
  bool folder = false;
  bool too_deep = false;  // a folder nested too deep to be read
  Damage damage = Damage::none;
  std::uint8_t depth = 1;      // 1 for an entry of the root folder
  std::uint32_t parent = 0;    // index + 1 of its folder; 0 for the root
  std::uint32_t first_cluster = 0;
  std::uint32_t size = 0;
  // The sectors that hold its bytes (a folder: the sectors of it that were
  // read), in file order, as far as its chain can be followed.
  std::uint32_t sectors_offset = 0;  // in FatListing::sectors
  std::uint32_t sector_count = 0;
};

struct FatListing {
  bool found = false;  // a FAT12 file system was found
  Fat12Layout layout;
  std::vector<ListedEntry> entries;  // files and folders, as met
  std::vector<std::uint16_t> sectors;
  // Per sector: the entry whose bytes it holds (index + 1; 0 for none), the
  // place of the sector among that entry's sectors, whether another entry
  // holds it too, and whether it was read as part of a folder.
  std::array<std::uint32_t, MAX_DISK_SECTORS> owner{};
  std::array<std::uint16_t, MAX_DISK_SECTORS> position{};
  std::array<bool, MAX_DISK_SECTORS> shared{};
  std::array<bool, MAX_DISK_SECTORS> read_as_folder{};
  std::array<SectorUse, MAX_DISK_SECTORS> use{};
  // Per cluster: in use in the FAT, but reached by no file or folder.
  std::array<bool, CLUSTER_TABLE_SIZE> lost{};
  std::uint32_t lost_clusters = 0;
  std::uint32_t damaged_entries = 0;
  std::uint32_t too_deep_folders = 0;

  // Where each cluster was first reached, and by which chain last, while
  // the disk is read.
  std::array<std::uint32_t, CLUSTER_TABLE_SIZE> reached_by{};
  std::array<std::uint32_t, CLUSTER_TABLE_SIZE> walked_by{};
};

// Finds the layout: the boot sector's BPB when it is sane, else the media
// byte at the start of the FAT (every one that MSX-DOS uses, F8 to FF, and
// F0).  DISK_SECTORS, the image's length in sectors, tells a 2.88 MB disk
// from a 1.44 MB one where only the media byte F0 tells anything.
[[nodiscard]] bool find_fat12_layout(DiskBytes disk, std::uint64_t disk_sectors,
                                     Fat12Layout& layout);
[[nodiscard]] bool layout_from_bpb(std::span<const std::byte> boot_sector, Fat12Layout& layout);

// Lists and checks the disk's files and folders with the layout given.
// Memory running out throws std::bad_alloc, as everywhere in the library.
void read_fat12(DiskBytes disk, const Fat12Layout& layout, FatListing& listing);
// The same with the layout found on the disk; a disk without FAT12 is
// listed as found = false.
void read_fat12(DiskBytes disk, std::uint64_t disk_sectors, FatListing& listing);

// The 12-bit FAT cell of a cluster, or 0xFFF (an end) past the FAT.
[[nodiscard]] std::uint32_t fat12_cell(DiskBytes disk, const Fat12Layout& layout,
                                       std::uint32_t cluster);

[[nodiscard]] inline std::span<const std::uint16_t> sectors_of(const FatListing& listing,
                                                               const ListedEntry& entry) {
  return std::span(listing.sectors).subspan(entry.sectors_offset, entry.sector_count);
}

// Appends the entry's path: its folders' names and its own, joined by '/',
// each escaped as append_name_byte does.
void append_path(std::string& text, const FatListing& listing, std::uint32_t index);

// Orders two entries, of one listing or of two, by their paths as
// append_path spells them, byte by byte.
[[nodiscard]] int compare_paths(const FatListing& a, std::uint32_t a_index, const FatListing& b,
                                std::uint32_t b_index);

// Appends an 8.3 name as it is shown in a path: NAME.EXT, escaped.
void append_entry_name(std::string& text, const std::array<std::uint8_t, 11>& name);

// Where cluster CLUSTER's cell lies in the first FAT, in bytes from the
// FAT's start; the same in every copy.
[[nodiscard]] inline std::size_t fat12_cell_offset(std::uint32_t cluster) {
  return std::size_t{cluster} + cluster / 2;
}

// The first sector of a cluster; the caller has checked that the cluster
// is one of the disk's (2 to clusters + 1).
[[nodiscard]] inline std::uint32_t first_sector_of(const Fat12Layout& layout,
                                                  std::uint32_t cluster) {
  return layout.data_sector + (cluster - 2) * layout.sectors_per_cluster;
}

// Appends one byte of a name as it may be shown anywhere: printable ASCII
// as it is, and every other byte, the backslash, the slash (which joins
// folders) and the characters of markup as \xNN.
void append_name_byte(std::string& text, std::uint8_t byte);

// Whether a sector reads as a folder's: every entry a file, a folder, a
// deleted entry or the end, at least one of them in use.
[[nodiscard]] bool looks_like_folder_sector(SectorBytes sector);

}  // namespace savtools

// A FAT12 reader for floppy images that trusts nothing in them: every
// offset is checked against the disk, every cluster is claimed once (so a
// chain that loops or runs into another one ends there), folders nest no
// deeper than MAX_FOLDER_DEPTH, and names are escaped before anyone sees
// them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "growable.hpp"
#include "savtools/sav_format.hpp"

namespace savtools {

// The largest floppy, 2.88 MB.  A boot sector that claims more is absurd,
// and no sector past it can belong to a file.
inline constexpr std::uint32_t MAX_DISK_SECTORS = 5760;
inline constexpr std::size_t MAX_DISK_BYTES = std::size_t{MAX_DISK_SECTORS} * SECTOR_SIZE;
// MS-DOS paths end at 64 characters, about eight levels.
inline constexpr int MAX_FOLDER_DEPTH = 16;

using DiskBytes = std::span<const std::byte, MAX_DISK_BYTES>;

struct Fat12Layout {
  std::uint32_t total_sectors = 0;
  std::uint32_t sectors_per_cluster = 0;
  std::uint32_t fat_sector = 0;      // the first FAT, right after the boot area
  std::uint32_t fat_sectors = 0;     // of one FAT
  std::uint32_t root_sector = 0;     // after every FAT
  std::uint32_t root_sectors = 0;
  std::uint32_t data_sector = 0;     // cluster 2
  std::uint32_t clusters = 0;        // data clusters, numbered from 2
};

// What each sector of the disk is for.
enum class SectorUse : std::uint8_t { none, boot, fat, folder, file };

struct FatEntry {
  std::uint32_t path_offset = 0;  // in FatListing::paths
  std::uint32_t path_length = 0;
  std::uint32_t size = 0;
  std::uint32_t sectors_offset = 0;  // in FatListing::sectors
  std::uint32_t sector_count = 0;    // the sectors that hold its bytes
  bool folder = false;
};

struct FatListing {
  bool found = false;  // a FAT12 file system was found
  Fat12Layout layout;
  Growable<FatEntry> entries;  // files and folders, as met
  Growable<char> paths;
  Growable<std::uint16_t> sectors;
  // Per sector: the entry whose cluster holds it (index + 1), 0 for none.
  std::array<std::uint32_t, MAX_DISK_SECTORS> owner{};
  std::array<SectorUse, MAX_DISK_SECTORS> use{};
};

// Finds the layout: the boot sector's BPB when it is sane, else the media
// byte at the start of the FAT (F9: 720 KB, F8: 360 KB).
[[nodiscard]] bool find_fat12_layout(DiskBytes disk, Fat12Layout& layout);

// Lists the disk's files and folders.  False when memory ran out; a disk
// without FAT12 is listed as found = false.
[[nodiscard]] bool read_fat12(DiskBytes disk, FatListing& listing);

// The 12-bit FAT entry of a cluster, or 0xFFF (an end) past the FAT.
[[nodiscard]] std::uint32_t fat12_entry(DiskBytes disk, const Fat12Layout& layout,
                                        std::uint32_t cluster);

[[nodiscard]] inline std::span<const char> path_of(const FatListing& listing,
                                                   const FatEntry& entry) {
  return listing.paths.view().subspan(entry.path_offset, entry.path_length);
}

[[nodiscard]] inline std::span<const std::uint16_t> sectors_of(const FatListing& listing,
                                                               const FatEntry& entry) {
  return listing.sectors.view().subspan(entry.sectors_offset, entry.sector_count);
}

// Appends one byte of a name as it may be shown anywhere: printable ASCII
// as it is, and every other byte, the backslash, the slash (which joins
// folders) and the characters of markup as \xNN.
void append_name_byte(Growable<char>& text, std::uint8_t byte);

}  // namespace savtools

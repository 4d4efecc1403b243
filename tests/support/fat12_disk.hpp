// FAT12 disks made by hand, for the tests and the fuzz targets: a disk of
// the 720 KB layout, its FAT cells, directory entries, folders and boot
// sector put by the names of their fields, not by raw offsets, so that a
// hostile disk (a chain that loops, a folder in itself, an absurd BPB)
// says what it is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "savtools/fat12.hpp"

namespace savtools::testing {

// The 720 KB layout, as MSX-DOS lays out a disk of media byte F9: the boot
// sector, two FATs of 3 sectors, a root folder of 112 entries in 7
// sectors, then 713 clusters of 2 sectors from sector 14.
inline constexpr Fat12Layout LAYOUT_720K{.total_sectors = 1440,
                                         .sectors_per_cluster = 2,
                                         .fat_sector = 1,
                                         .fat_sectors = 3,
                                         .fat_count = 2,
                                         .root_sector = 7,
                                         .root_sectors = 7,
                                         .data_sector = 14,
                                         .clusters = 713,
                                         .from_bpb = false};
inline constexpr std::uint8_t MEDIA_720K = 0xF9;
inline constexpr std::size_t DISK_720K_BYTES = std::size_t{1440} * SECTOR_SIZE;

// A BPB's fields, by their offsets in the boot sector; those of two bytes
// are little-endian.
namespace bpb {
inline constexpr std::size_t BYTES_PER_SECTOR = 11;  // 2 bytes
inline constexpr std::size_t SECTORS_PER_CLUSTER = 13;
inline constexpr std::size_t RESERVED_SECTORS = 14;  // 2 bytes
inline constexpr std::size_t FAT_COUNT = 16;
inline constexpr std::size_t ROOT_ENTRIES = 17;   // 2 bytes
inline constexpr std::size_t TOTAL_SECTORS = 19;  // 2 bytes
inline constexpr std::size_t MEDIA = 21;
inline constexpr std::size_t FAT_SECTORS = 22;  // 2 bytes
}  // namespace bpb

// What a boot sector's BPB says; a field left 0 is written as 0.
struct Bpb {
  unsigned bytes_per_sector = 0;
  unsigned sectors_per_cluster = 0;
  unsigned reserved_sectors = 0;
  unsigned fat_count = 0;
  unsigned root_entries = 0;
  unsigned total_sectors = 0;
  unsigned media = 0;
  unsigned fat_sectors = 0;
};

// The first sector of a cluster in the 720 KB layout.
[[nodiscard]] constexpr std::uint32_t sector_of_cluster(std::uint32_t cluster) {
  return LAYOUT_720K.data_sector + (cluster - 2) * LAYOUT_720K.sectors_per_cluster;
}

// Where entry INDEX of the folder sector SECTOR starts on the disk.
[[nodiscard]] constexpr std::size_t entry_offset(std::uint32_t sector, std::size_t index) {
  return std::size_t{sector} * SECTOR_SIZE + index * dir_entry::SIZE;
}

// Puts a 12-bit FAT cell into every FAT of a disk of the 720 KB layout,
// each cluster sharing three bytes with its neighbour as FAT12 packs them.
void set_fat12_cell(std::span<std::byte> disk, std::uint32_t cluster, std::uint32_t value);

// A disk of the 720 KB layout with no BPB, known by the media byte F9 that
// opens each FAT, and nothing on it.  It holds MAX_DISK_BYTES, every
// sector a floppy can have, as the reader takes them; every FAT is kept
// alike.
class Fat12Disk {
 public:
  Fat12Disk();

  void set(std::size_t offset, unsigned value) { bytes[offset] = static_cast<std::byte>(value); }
  [[nodiscard]] unsigned at(std::size_t offset) const {
    return std::to_integer<unsigned>(bytes[offset]);
  }

  // The first byte of every FAT: the media byte, which names the layout
  // where there is no BPB.
  void set_media(unsigned media);
  void set_bpb(const Bpb& bpb);

  void fat(std::uint32_t cluster, std::uint32_t value) { set_fat12_cell(bytes, cluster, value); }
  // A chain through the clusters given, ended after the last.
  void chain(const std::vector<std::uint32_t>& clusters);
  // Entry INDEX of the folder sector SECTOR: an 11-byte name as on the
  // disk (8 of name, 3 of extension, padded with spaces), its attributes,
  // first cluster and size.
  // NOLINTNEXTLINE(bugprone-easily-swappable-parameters): each call spells out an entry
  void entry(std::uint32_t sector, std::size_t index, std::string_view name11,
             unsigned attributes, std::uint32_t cluster, std::uint32_t size);
  // A folder entry, and the folder itself in one cluster with its "." and
  // ".." entries: its own entries start at index 2.
  void folder(std::uint32_t sector, std::size_t index, std::string_view name11,
              std::uint32_t cluster, std::uint32_t parent_cluster = 0);

  [[nodiscard]] DiskBytes view() const { return DiskBytes(bytes.data(), MAX_DISK_BYTES); }

  std::vector<std::byte> bytes = std::vector<std::byte>(MAX_DISK_BYTES);
};

}  // namespace savtools::testing

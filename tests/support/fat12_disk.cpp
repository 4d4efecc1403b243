/*
 * Builds FAT12 disks in memory in the 720 KB layout, writing every multi-byte field little-endian
 * byte by byte. The constructor puts the media byte and the two reserved cells into each FAT, and
 * set_fat12_cell writes any cell into every FAT copy at once so the copies stay alike. chain links
 * clusters through those cells, entry fills one directory slot, and folder combines the two: it
 * writes the folder's entry, ends its one-cluster chain, and puts "." and ".." into the folder's
 * first sector.
 */
#include "fat12_disk.hpp"

#include <stdexcept>

namespace savtools::testing {

namespace {

// Written byte by byte, so that the disk is the same on every host.
void put_little_endian(std::span<std::byte> bytes, std::size_t offset, std::uint32_t value,
                       std::size_t count) {
  // Byte i takes bits 8*i to 8*i+7, so 0x1234 over two bytes gives 0x34 then 0x12; bits past
  // `count` bytes are dropped.
  for (std::size_t i = 0; i < count; ++i) {
    bytes[offset + i] = static_cast<std::byte>((value >> (8 * i)) & 0xFFU);
  }
}

std::size_t fat_start(std::uint32_t copy) {
  // Copy 0 starts at sector 1 and copy 1 at sector 4 (1 + 3), each times SECTOR_SIZE.
  return std::size_t{LAYOUT_720K.fat_sector + copy * LAYOUT_720K.fat_sectors} * SECTOR_SIZE;
}

}  // namespace

// An even cluster takes a byte and the low half of the next; an odd one
// the high half of that byte and the byte after.
void set_fat12_cell(std::span<std::byte> disk, std::uint32_t cluster, std::uint32_t value) {
  for (std::uint32_t copy = 0; copy < LAYOUT_720K.fat_count; ++copy) {
    // Each cell is 1.5 bytes, so cluster n starts at byte n + n/2: cluster 2 at byte 3, cluster 3
    // at byte 4.
    const std::size_t offset = fat_start(copy) + cluster + cluster / 2;
    const auto old = [&](std::size_t at) { return std::to_integer<unsigned>(disk[at]); };
    // `value` must fit in 12 bits, or its high bits leak into the neighbour's nibble.
    if (cluster % 2 == 0) {
      disk[offset] = static_cast<std::byte>(value & 0xFFU);
      // For cluster 2 with value 0xABC: byte 3 becomes 0xBC, and byte 4 keeps its high nibble and
      // takes 0xA in its low one.
      disk[offset + 1] = static_cast<std::byte>((old(offset + 1) & 0xF0U) | (value >> 8U));
    } else {
      // For cluster 3 with value 0xABC: byte 4 keeps its low nibble and takes 0xC in its high one,
      // and byte 5 becomes 0xAB.
      disk[offset] = static_cast<std::byte>((old(offset) & 0x0FU) | ((value & 0x0FU) << 4U));
      disk[offset + 1] = static_cast<std::byte>(value >> 4U);
    }
  }
}

Fat12Disk::Fat12Disk() {
  set_media(MEDIA_720K);
  // The two reserved cells after the media byte.
  for (std::uint32_t copy = 0; copy < LAYOUT_720K.fat_count; ++copy) {
    set(fat_start(copy) + 1, 0xFF);
    set(fat_start(copy) + 2, 0xFF);
  }
}

void Fat12Disk::set_media(unsigned media) {
  for (std::uint32_t copy = 0; copy < LAYOUT_720K.fat_count; ++copy) set(fat_start(copy), media);
}

void Fat12Disk::set_bpb(const Bpb& bpb) {
  put_little_endian(bytes, bpb::BYTES_PER_SECTOR, bpb.bytes_per_sector, 2);
  put_little_endian(bytes, bpb::SECTORS_PER_CLUSTER, bpb.sectors_per_cluster, 1);
  put_little_endian(bytes, bpb::RESERVED_SECTORS, bpb.reserved_sectors, 2);
  put_little_endian(bytes, bpb::FAT_COUNT, bpb.fat_count, 1);
  put_little_endian(bytes, bpb::ROOT_ENTRIES, bpb.root_entries, 2);
  put_little_endian(bytes, bpb::TOTAL_SECTORS, bpb.total_sectors, 2);
  put_little_endian(bytes, bpb::MEDIA, bpb.media, 1);
  put_little_endian(bytes, bpb::FAT_SECTORS, bpb.fat_sectors, 2);
}

void Fat12Disk::chain(const std::vector<std::uint32_t>& clusters) {
  for (std::size_t i = 0; i < clusters.size(); ++i) {
    // Each cluster points to the next and the last gets the end mark. An empty list writes
    // nothing, and a repeated cluster keeps the later value, which is how a looping chain is made.
    fat(clusters[i], i + 1 < clusters.size() ? clusters[i + 1] : FAT12_END_OF_CHAIN);
  }
}

void Fat12Disk::entry(std::uint32_t sector, std::size_t index, std::string_view name11,
                      unsigned attributes, std::uint32_t cluster, std::uint32_t size) {
  if (name11.size() != dir_entry::NAME_FIELD) {
    // The name is checked before any byte is written, so a wrong length leaves the disk untouched.
    throw std::invalid_argument("a name on the disk is 11 bytes");
  }
  const std::size_t offset = entry_offset(sector, index);
  for (std::size_t i = 0; i < name11.size(); ++i) {
    set(offset + dir_entry::NAME + i, static_cast<unsigned char>(name11[i]));
  }
  set(offset + dir_entry::ATTRIBUTES, attributes);
  // The first cluster takes 2 bytes and the size 4; bytes of the entry not named here keep what
  // they held.
  put_little_endian(bytes, offset + dir_entry::FIRST_CLUSTER, cluster, 2);
  put_little_endian(bytes, offset + dir_entry::FILE_SIZE, size, 4);
}

void Fat12Disk::folder(std::uint32_t sector, std::size_t index, std::string_view name11,
                       std::uint32_t cluster, std::uint32_t parent_cluster) {
  entry(sector, index, name11, dir_entry::ATTR_FOLDER, cluster, 0);
  // The chain must be written as well as the entry, or the folder's cluster would look free.
  chain({cluster});
  entry(sector_of_cluster(cluster), 0, ".          ", dir_entry::ATTR_FOLDER, cluster, 0);
  // ".." of a folder in the root gives cluster 0. The folder's sector is computed from its
  // cluster, so cluster 2 puts "." and ".." at sector 14.
  entry(sector_of_cluster(cluster), 1, "..         ", dir_entry::ATTR_FOLDER, parent_cluster, 0);
}

}  // namespace savtools::testing

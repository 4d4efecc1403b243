/*
 * Builds, once, the FAT12 image that the fuzz target and its seeds start from: clusters 2 to 5 are
 * filled with a letter per sector, then A.TXT, folder D and B.TXT are written over them, and the
 * rest of D's first sector is zeroed so no stray entries follow.
 */
#include "savinfo_disk.hpp"

namespace savtools::fuzz {

namespace {

testing::Fat12Disk make_disk() {
  using testing::sector_of_cluster;
  constexpr std::uint32_t ROOT = testing::LAYOUT_720K.root_sector;
  testing::Fat12Disk disk;
  for (std::size_t i = std::size_t{sector_of_cluster(2)} * SECTOR_SIZE;
       i < std::size_t{sector_of_cluster(6)} * SECTOR_SIZE; ++i) {
    // Each sector's letter comes from its number modulo 26, so neighbouring sectors differ.
    disk.set(i, static_cast<unsigned>('a' + (i / SECTOR_SIZE) % 26));
  }
  disk.entry(ROOT, 0, "A       TXT", dir_entry::ATTR_ARCHIVE, 2, 1500);
  disk.chain({2, 3});
  disk.folder(ROOT, 1, "D          ", 4);
  disk.entry(sector_of_cluster(4), 2, "B       TXT", dir_entry::ATTR_ARCHIVE, 5, 10);
  disk.chain({5});
  // The folder ends after B.TXT.
  for (std::size_t i = testing::entry_offset(sector_of_cluster(4), 3);
       i < std::size_t{sector_of_cluster(4) + 1} * SECTOR_SIZE; ++i) {
    disk.set(i, 0);
  }
  return disk;
}

}  // namespace

const testing::Fat12Disk& savinfo_fuzz_disk() {
  // Built on the first call only; every caller shares this one copy.
  static const testing::Fat12Disk disk = make_disk();
  return disk;
}

}  // namespace savtools::fuzz

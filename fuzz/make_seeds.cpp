// Writes the seed corpus of the fuzz targets, or checks it: each target's
// inputs, in the layouts described at the top of fuzz/*_fuzz.cpp, in a
// folder of its own.  The change report's seeds start from the disk its
// target builds (savinfo_disk.hpp): a session on that disk is the sav
// file of the sectors it changed, and a disk damaged by hand is given as
// the bytes in which it differs from it, the input's patches.
//
//   make_seeds DIR           writes DIR/log2img, DIR/img2log, DIR/diff2log
//                            and DIR/savinfo anew
//   make_seeds --check DIR   fails, naming each seed that differs from
//                            what it would write, is missing or is not one
#include <cstdint>
#include <exception>
#include <filesystem>
#include <iostream>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

#include "savinfo_disk.hpp"
#include "support/files.hpp"

namespace savtools::fuzz {
namespace {

using testing::Bytes;
using testing::Fat12Disk;
using Seeds = std::map<std::string, Bytes>;  // file name: input
using Corpus = std::map<std::string, Seeds>;  // target: its seeds

namespace fs = std::filesystem;

template <std::size_t COUNT>
Bytes little_endian(std::uint32_t value) {
  Bytes bytes;
  for (std::size_t i = 0; i < COUNT; ++i) bytes += static_cast<char>((value >> (8 * i)) & 0xFFU);
  return bytes;
}

Bytes byte(unsigned value) { return little_endian<1>(value); }

Bytes fill(std::size_t count, unsigned value) { return Bytes(count, static_cast<char>(value)); }

// A record whose sector is one byte over and over.
Bytes record_of(std::uint32_t sector, unsigned value) {
  return testing::record(sector, fill(SECTOR_SIZE, value));
}

Seeds log2img_seeds() {
  // Image length, seed, call, copies - 1, then the body.
  const auto head = [](std::uint32_t length, unsigned seed, unsigned call, unsigned copies) {
    return little_endian<2>(length) + byte(seed) + byte(call) + byte(copies);
  };
  return {
      {"inside_image", head(2048, 1, 0, 0) + record_of(1, 65) + record_of(3, 66)},
      {"gap_and_stray_bytes", head(1000, 2, 0, 0) + record_of(5, 67) + fill(2, 9)},
      {"later_wins_then_cut_short",
       head(1536, 3, 0, 0) + record_of(2, 68) + record_of(2, 69) + fill(10, 7)},
      {"huge_sectors",
       head(512, 4, 0, 0) + record_of(4294967295, 70) + record_of(2147483648, 71) +
           record_of(0, 72)},
      {"long_run", head(0, 5, 0, 255) + record_of(7, 73) + record_of(8, 74)},
      {"stray_bytes_only", head(4096, 6, 0, 0) + fill(3, 1)},
      {"one_file", head(1024, 7, 1, 0) + record_of(0, 75)},
      {"missing_image", head(1024, 8, 2, 0) + record_of(0, 76)},
  };
}

Seeds img2log_seeds() {
  // Image length, stale sav size in 4 KiB units, call, then the pattern.
  const auto head = [](std::uint32_t length, unsigned stale, unsigned call) {
    return little_endian<3>(length) + byte(stale) + byte(call);
  };
  return {
      {"whole_image", head(737280, 0, 0) + "abc"},
      {"longer_image_stale_sav", head(737980, 255, 0) + "sectors"},
      {"one_byte_short", head(737279, 0, 0) + "x"},
      {"short_image", head(1000, 3, 0) + "qz"},
      {"stale_sav_starts_with_the_image", head(512, 1, 0) + byte(238)},
      {"empty_image", head(0, 0, 0)},
      {"one_file", head(2048, 0, 1) + "same"},
      {"missing_image", head(0, 2, 2)},
  };
}

Seeds diff2log_seeds() {
  // Old length, new length, stale sav size in 4 KiB units, call, edits,
  // then the pattern.  Three blocks of 256 sectors are 393,216 bytes.
  const auto head = [](std::uint32_t old_length, std::uint32_t new_length, unsigned stale,
                       unsigned call, unsigned edits) {
    return little_endian<3>(old_length) + little_endian<3>(new_length) + byte(stale) +
           byte(call) + byte(edits);
  };
  return {
      {"identical", head(393216, 393216, 0, 0, 0) + "abc"},
      {"edits", head(393216, 393216, 0, 0, 12) + "edits spread over the blocks"},
      {"new_longer_past_a_block", head(131072, 262144, 0, 0, 3) + "longer"},
      {"new_longer_by_zeros", head(131000, 262144, 0, 8, 0) + "zeros"},
      {"new_shorter", head(300000, 1000, 0, 0, 2) + "shorter"},
      {"longer_by_zeros_in_the_last_sector", head(1636, 1686, 0, 8, 0) + "p"},
      {"partial_last_sector", head(1636, 1636, 0, 0, 1) + "partial"},
      {"old_empty", head(0, 5000, 0, 0, 0) + "x"},
      {"new_empty", head(5000, 0, 0, 0, 0) + "x"},
      {"stale_sav", head(4096, 4096, 2, 0, 1) + "stale"},
      {"stale_sav_starts_with_the_old_image", head(512, 1024, 1, 0, 0) + byte(238)},
      {"sav_is_the_old_image", head(2048, 2048, 0, 1, 1) + "same"},
      {"sav_is_the_new_image", head(2048, 2048, 0, 5, 1) + "same"},
      {"missing_old_image", head(0, 0, 2, 2, 0)},
      {"missing_new_image", head(100, 0, 0, 6, 0)},
  };
}

// The bases of the change report's images.
enum Base : unsigned { ZEROS = 0, FAT12_DISK = 1, PATTERN = 2 };

// A 720 KB disk's bytes, as the target's image of that length holds them.
Bytes bytes_of(const Fat12Disk& disk) {
  return {reinterpret_cast<const char*>(disk.bytes.data()), testing::DISK_720K_BYTES};
}

// Image length, base, then the patches that make the edited disk of the
// target's own (each a 16-bit offset into its first 64 KiB and a byte),
// then the sav file.
Bytes savinfo_input(std::uint32_t length, Base base, const Fat12Disk& edited, const Bytes& sav) {
  const Bytes before = bytes_of(savinfo_fuzz_disk());
  const Bytes after = bytes_of(edited);
  Bytes patches;
  unsigned count = 0;
  for (std::size_t at = 0; at < after.size(); ++at) {
    if (after[at] == before[at]) continue;
    if (at > 0xFFFF || ++count > 255) throw std::logic_error("a seed's patches do not fit");
    patches += little_endian<2>(static_cast<std::uint32_t>(at)) + after[at];
  }
  return little_endian<3>(length) + byte(base) + byte(count) + patches + sav;
}

Bytes savinfo_input(std::uint32_t length, Base base, const Bytes& sav = "") {
  return savinfo_input(length, base, savinfo_fuzz_disk(), sav);
}

Seeds savinfo_seeds() {
  using testing::sector_of_cluster;
  constexpr std::uint32_t ROOT = testing::LAYOUT_720K.root_sector;
  constexpr std::uint32_t DISK = testing::DISK_720K_BYTES;
  const Fat12Disk& disk = savinfo_fuzz_disk();

  // A session that saves NEW.TXT, 5 bytes in cluster 6.
  Fat12Disk played = disk;
  played.entry(ROOT, 2, "NEW     TXT", dir_entry::ATTR_ARCHIVE, 6, 5);
  played.chain({6});
  const std::string hello = "hello";
  for (std::size_t i = 0; i < hello.size(); ++i) {
    played.set(std::size_t{sector_of_cluster(6)} * SECTOR_SIZE + i,
               static_cast<unsigned char>(hello[i]));
  }
  const Bytes session = testing::session_sav(bytes_of(disk), bytes_of(played));

  Fat12Disk looping = disk;
  looping.fat(3, 2);  // A.TXT's second cluster back to its first
  Fat12Disk in_itself = disk;
  // The entry after D's "." names D again, as E.
  in_itself.entry(sector_of_cluster(4), 1, "E          ", dir_entry::ATTR_FOLDER, 4, 0);
  Fat12Disk absurd = disk;  // a BPB that claims a disk past any floppy
  absurd.set_bpb({.bytes_per_sector = 512, .sectors_per_cluster = 2, .total_sectors = 0xFFFF});

  return {
      {"disk_alone", savinfo_input(DISK, FAT12_DISK)},
      {"session_adds_a_file", savinfo_input(DISK, FAT12_DISK, session)},
      {"blank_image", savinfo_input(DISK, ZEROS, session)},
      {"no_file_system", savinfo_input(DISK, PATTERN, session)},
      {"looping_chain", savinfo_input(DISK, FAT12_DISK, looping, "")},
      {"folder_in_itself", savinfo_input(DISK, FAT12_DISK, in_itself, "")},
      {"absurd_bpb", savinfo_input(DISK, FAT12_DISK, absurd, "")},
      // An image of whole records, a sav file of none.
      {"swapped", savinfo_input(4 * RECORD_SIZE, PATTERN, fill(1000, 7))},
      {"past_the_disk",
       savinfo_input(DISK, FAT12_DISK, record_of(4000000000, 1) + record_of(99999, 2))},
      {"not_a_disk", savinfo_input(300, PATTERN)},
  };
}

Corpus corpus() {
  return {{"log2img", log2img_seeds()},
          {"img2log", img2log_seeds()},
          {"diff2log", diff2log_seeds()},
          {"savinfo", savinfo_seeds()}};
}

int write_corpus(const fs::path& dir) {
  for (const auto& [target, seeds] : corpus()) {
    fs::remove_all(dir / target);
    fs::create_directories(dir / target);
    for (const auto& [name, input] : seeds) testing::write_bytes(dir / target / name, input);
  }
  return 0;
}

int check_corpus(const fs::path& dir) {
  int differences = 0;
  const auto differs = [&](const fs::path& seed, std::string_view how) {
    std::cerr << seed.string() << ": " << how << " (fuzz/make_seeds.sh writes the seeds)\n";
    ++differences;
  };
  for (const auto& [target, seeds] : corpus()) {
    for (const auto& [name, input] : seeds) {
      const fs::path seed = dir / target / name;
      std::error_code missing;
      if (!fs::is_regular_file(seed, missing)) {
        differs(seed, "missing");
      } else if (testing::read_bytes(seed) != input) {
        differs(seed, "differs from the seed that would be written");
      }
    }
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(dir / target, error)) {
      if (!seeds.contains(entry.path().filename().string())) differs(entry.path(), "not a seed");
    }
  }
  return differences == 0 ? 0 : 1;
}

}  // namespace
}  // namespace savtools::fuzz

int main(int argc, char** argv) {
  const std::string_view usage = "usage: make_seeds [--check] DIR\n";
  try {
    if (argc == 2) return savtools::fuzz::write_corpus(argv[1]);
    if (argc == 3 && std::string_view(argv[1]) == "--check") {
      return savtools::fuzz::check_corpus(argv[2]);
    }
    std::cerr << usage;
    return 2;
  } catch (const std::exception& error) {
    std::cerr << "make_seeds: " << error.what() << '\n';
    return 1;
  }
}

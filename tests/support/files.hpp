// Small file fixtures: scratch directories, byte strings, sav records.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace savtools::testing {

using Bytes = std::string;

// A scratch directory, removed with everything in it when the test ends.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

std::filesystem::path unique_temp_path(const std::string& stem);

void write_bytes(const std::filesystem::path& path, const Bytes& bytes);
Bytes read_bytes(const std::filesystem::path& path);
std::string read_text(const std::filesystem::path& path);

// Bytes at an offset of a (possibly huge, sparse) file, without reading the rest.
Bytes read_bytes_at(const std::filesystem::path& path, std::uint64_t offset, std::size_t count);

// Bytes the file system has allocated to a file: less than its size when
// it has holes.
std::uint64_t allocated_bytes(const std::filesystem::path& path);

// A sector of 512 bytes that tells where it came from: no two sectors
// made with different seeds are alike, and no byte pattern repeats
// with the sector size.
Bytes sector_of(std::uint32_t seed);

// One sav record: the sector number, little-endian, then the 512 bytes.
Bytes record(std::uint32_t sector, const Bytes& data);

// An image of `sectors` sectors, sector n holding sector_of(base + n).
Bytes image_of(std::uint32_t sectors, std::uint32_t base = 1000000);

// The sav file of the first `sectors` whole sectors of an image, in order.
Bytes sav_of(const Bytes& image, std::uint32_t sectors);

}  // namespace savtools::testing

/*
 * Test helpers of two kinds. The first kind wraps the non-throwing file_bytes calls in versions
 * that throw on failure and trade in Bytes strings. The second builds disk images and sav files
 * from 512-byte sectors. sector_of gives a fixed, seed-numbered sector, image_of and with_sector
 * build and patch images from such sectors, and record lays out one sav record as a 4-byte
 * little-endian sector number followed by its data. captured_sav, records_of and session_sav chain
 * records together into the sav expected for whole images or for the sectors that changed.
 */
#include "files.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <stdexcept>
#include <vector>

#include "file_bytes.hpp"

namespace savtools::testing {

namespace fs = std::filesystem;

fs::path unique_temp_path(const std::string& stem) {
  // The counter is atomic so that threads calling at once get distinct names, and the pid keeps
  // concurrent test processes apart, as in "stem-4242-0".
  static std::atomic<unsigned> counter{0};
  return fs::temp_directory_path() /
         (stem + "-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
}

namespace {

Bytes bytes_of(const std::vector<std::byte>& bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

}  // namespace

void write_bytes(const fs::path& path, const Bytes& bytes) {
  const auto* data = reinterpret_cast<const std::byte*>(bytes.data());
  if (!write_file(path.string(), {data, bytes.size()})) {
    throw std::runtime_error("cannot write " + path.string());
  }
}

Bytes read_bytes(const fs::path& path) {
  const auto bytes = read_file(path.string());
  if (!bytes) throw std::runtime_error("cannot read " + path.string());
  return bytes_of(*bytes);
}

std::string read_text(const fs::path& path) {
  std::error_code missing;
  // The error_code form keeps exists from throwing, and a missing file reads as empty text.
  return fs::exists(path, missing) ? read_bytes(path) : std::string();
}

Bytes read_bytes_at(const fs::path& path, std::uint64_t offset, std::size_t count) {
  const auto bytes = read_range(path.string(), offset, count);
  if (!bytes) throw std::runtime_error("cannot read " + path.string());
  return bytes_of(*bytes);
}

std::uint64_t allocated_bytes(const fs::path& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) throw std::runtime_error("cannot stat " + path.string());
  // st_blocks is counted in 512-byte units whatever the block size, so holes in a sparse file add
  // nothing.
  return std::uint64_t(status.st_blocks) * 512;
}

Bytes sector_of(std::uint32_t seed) {
  Bytes sector(512, '\0');
  // The seed is mixed first, so neighbouring seeds start far apart.
  std::uint32_t state = seed * 2654435761U + 12345U;
  for (auto& byte : sector) {
    state = state * 1103515245U + 12345U;
    // Each byte takes the top 8 bits of the state, whose low bits vary least.
    byte = static_cast<char>(state >> 24);
  }
  // The first two bytes spell out the seed's low 16 bits, so seed 0x0102 opens with 0x02, 0x01 and
  // sectors with seeds that differ below 65536 never match.
  sector[0] = static_cast<char>(seed & 0xFFU);
  sector[1] = static_cast<char>((seed >> 8) & 0xFFU);
  return sector;
}

Bytes record(std::uint32_t sector, const Bytes& data) {
  Bytes bytes;
  for (int shift = 0; shift < 32; shift += 8) {
    // Sector 7 gives 07 00 00 00, followed by the data.
    bytes.push_back(static_cast<char>((sector >> shift) & 0xFFU));
  }
  return bytes + data;
}

Bytes image_of(std::uint32_t sectors, std::uint32_t base) {
  Bytes image;
  image.reserve(std::size_t{sectors} * 512);
  // A base shifts every seed: image_of(600, 5) uses seeds 5 to 604, so each of its sectors differs
  // from the same sector of image_of(600).
  for (std::uint32_t n = 0; n < sectors; ++n) image += sector_of(base + n);
  return image;
}

Bytes with_sector(Bytes image, std::uint32_t sector, const Bytes& data) {
  const std::size_t offset = std::size_t{sector} * 512;
  // A sector past the end first lengthens the image with zeros: writing sector 601 of a 600-sector
  // image leaves sector 600 all zeros.
  if (image.size() < offset + 512) image.resize(offset + 512, '\0');
  // `data` must be 512 bytes, or the image's length changes here.
  image.replace(offset, 512, data);
  return image;
}

Bytes captured_sav(const Bytes& image, std::uint32_t sectors) {
  Bytes sav;
  for (std::uint32_t k = 0; k < sectors; ++k) {
    // A sector that starts past the image's end makes substr throw, and one that starts inside it
    // but runs past the end gives a short record.
    sav += record(k, image.substr(std::size_t{k} * 512, 512));
  }
  return sav;
}

std::vector<std::uint32_t> differing_sectors(const Bytes& before, const Bytes& after) {
  std::vector<std::uint32_t> sectors;
  // Only whole sectors present in both images are compared: 600 against 400 sectors checks 0 to
  // 399, and a trailing partial sector is ignored.
  const std::size_t whole = std::min(before.size(), after.size()) / 512;
  for (std::uint32_t s = 0; s < whole; ++s) {
    if (before.compare(std::size_t{s} * 512, 512, after, std::size_t{s} * 512, 512) != 0) {
      sectors.push_back(s);
    }
  }
  return sectors;
}

Bytes records_of(const Bytes& image, const std::vector<std::uint32_t>& sectors) {
  Bytes sav;
  // Records follow the order of the list, so a repeated sector is recorded twice.
  for (const std::uint32_t s : sectors) sav += record(s, image.substr(std::size_t{s} * 512, 512));
  return sav;
}

Bytes session_sav(const Bytes& before, const Bytes& after) {
  // The records hold the after image's bytes, in ascending sector order.
  return records_of(after, differing_sectors(before, after));
}

}  // namespace savtools::testing

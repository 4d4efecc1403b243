// Small file fixtures: scratch directories, byte strings, sav records.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "scratch_dir.hpp"

namespace savtools::testing {

using Bytes = std::string;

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

// The image with one sector's bytes replaced, lengthened with zeros to
// reach it if need be: what applying one record does.
Bytes with_sector(Bytes image, std::uint32_t sector, const Bytes& data);

// The sav file of an image's first `sectors` sectors, in ascending order:
// what capturing them does.
Bytes captured_sav(const Bytes& image, std::uint32_t sectors);

// The sectors in which two images differ, in ascending order, among the
// whole sectors that both hold.
std::vector<std::uint32_t> differing_sectors(const Bytes& before, const Bytes& after);

// The records of the given sectors of an image, in the order given.
Bytes records_of(const Bytes& image, const std::vector<std::uint32_t>& sectors);

// The sav file of a session that made AFTER of BEFORE: a record of each
// sector that differs, in ascending order.  For two images of one length,
// what diff2log writes.
Bytes session_sav(const Bytes& before, const Bytes& after);

}  // namespace savtools::testing

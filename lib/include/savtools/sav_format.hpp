// The two file layouts that the programs convert between.
//
// A dsk file is a flat run of 512-byte sectors with no header: sector n
// starts at byte n * 512.  A sav file is a headerless run of 516-byte sector
// records: a 4-byte little-endian sector number, then that sector's bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <type_traits>

namespace savtools {

inline constexpr std::size_t SECTOR_SIZE = 512;
inline constexpr std::size_t HEADER_SIZE = 4;
inline constexpr std::size_t RECORD_SIZE = HEADER_SIZE + SECTOR_SIZE;
inline constexpr std::uint32_t IMAGE_SECTORS = 1440;

using SectorBytes = std::span<const std::byte, SECTOR_SIZE>;
using RecordBytes = std::span<const std::byte, RECORD_SIZE>;

// One record of a sav file.  The data is a view of the bytes where they
// already stand (a read or write buffer), so no sector is copied to be
// looked at.
struct SectorRecord {
  std::uint32_t sector;
  SectorBytes data;
};

// Little-endian, built byte by byte, so the file is the same on every host.
constexpr void encode_sector_number(std::uint32_t sector,
                                    std::span<std::byte, HEADER_SIZE> out) noexcept {
  for (std::size_t i = 0; i < HEADER_SIZE; ++i) {
    out[i] = static_cast<std::byte>((sector >> (8 * i)) & 0xFFU);
  }
}

constexpr std::uint32_t decode_sector_number(
    std::span<const std::byte, HEADER_SIZE> bytes) noexcept {
  std::uint32_t value = 0;
  for (std::size_t i = HEADER_SIZE; i-- > 0;) {
    value = value * 256U + std::to_integer<std::uint32_t>(bytes[i]);
  }
  return value;
}

// 64 bits wide: sector 0xFFFFFFFF lies just under 2 TiB into the image.
constexpr std::uint64_t sector_offset(std::uint32_t sector) noexcept {
  return std::uint64_t{sector} * SECTOR_SIZE;
}

constexpr SectorRecord parse_record(RecordBytes record) noexcept {
  return {decode_sector_number(record.first<HEADER_SIZE>()),
          record.subspan<HEADER_SIZE, SECTOR_SIZE>()};
}

void encode_record(const SectorRecord& record,
                   std::span<std::byte, RECORD_SIZE> out) noexcept;

// Hands each whole record of BYTES to VISIT, in file order, and returns
// the bytes left after the last one.  A visit that returns false stops
// the walk there, and the caller knows why.
template <typename Visit>
std::size_t for_each_record(std::span<const std::byte> bytes, Visit&& visit) {
  const std::size_t whole = bytes.size() / RECORD_SIZE;
  for (std::size_t i = 0; i < whole; ++i) {
    const SectorRecord record = parse_record(bytes.subspan(i * RECORD_SIZE).first<RECORD_SIZE>());
    if constexpr (std::is_same_v<decltype(visit(record)), bool>) {
      if (!visit(record)) return 0;
    } else {
      visit(record);
    }
  }
  return bytes.size() % RECORD_SIZE;
}

// The bytes after a sav file's last whole record: fewer than a sector
// number's worth are dropped, more are a record cut short, on which
// log2img stops with a read error.
constexpr bool is_cut_record(std::uint64_t trailing_bytes) noexcept {
  return trailing_bytes >= HEADER_SIZE;
}

}  // namespace savtools

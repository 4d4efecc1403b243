/*
 * Checks the sav record encoding with literal expected bytes. Sector numbers are four bytes with
 * the least significant first. Byte offsets are sector * 512 in 64-bit arithmetic. A record is the
 * four-byte header followed by 512 data bytes.
 */
#include "savtools/sav_format.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>

namespace savtools {
namespace {

using Header = std::array<std::byte, HEADER_SIZE>;

// Builds a Header from four byte values, with the first argument at the lowest address.
Header header(unsigned b0, unsigned b1, unsigned b2, unsigned b3) {
  return {std::byte(b0), std::byte(b1), std::byte(b2), std::byte(b3)};
}

struct EncodingCase {
  std::uint32_t sector;
  Header bytes;
};

// Each value with its bytes, written out: a round trip alone would pass a
// byte order reversed both ways.
TEST(SectorNumber, IsStoredLeastSignificantByteFirst) {
  // The cases straddle each byte boundary, such as 0xFF/0x100 and 0xFFFF/0x10000, and sectors
  // whose offsets pass 2 GiB and 4 GiB. For example, 1439 = 0x059F is stored as 9F 05 00 00.
  const EncodingCase cases[] = {
      {0, header(0x00, 0x00, 0x00, 0x00)},
      {1, header(0x01, 0x00, 0x00, 0x00)},
      {0x7F, header(0x7F, 0x00, 0x00, 0x00)},
      {0x80, header(0x80, 0x00, 0x00, 0x00)},
      {0xFF, header(0xFF, 0x00, 0x00, 0x00)},
      {0x100, header(0x00, 0x01, 0x00, 0x00)},
      {1439, header(0x9F, 0x05, 0x00, 0x00)},
      {0xFFFF, header(0xFF, 0xFF, 0x00, 0x00)},
      {0x10000, header(0x00, 0x00, 0x01, 0x00)},
      {0xFFFFFF, header(0xFF, 0xFF, 0xFF, 0x00)},
      {0x1000000, header(0x00, 0x00, 0x00, 0x01)},
      {4194303, header(0xFF, 0xFF, 0x3F, 0x00)},
      {4194304, header(0x00, 0x00, 0x40, 0x00)},
      {8388611, header(0x03, 0x00, 0x80, 0x00)},
      {0x12345678, header(0x78, 0x56, 0x34, 0x12)},
      {0x7FFFFFFF, header(0xFF, 0xFF, 0xFF, 0x7F)},
      {0x80000000, header(0x00, 0x00, 0x00, 0x80)},
      {0xFFFFFFFE, header(0xFE, 0xFF, 0xFF, 0xFF)},
      {0xFFFFFFFF, header(0xFF, 0xFF, 0xFF, 0xFF)},
  };
  for (const auto& c : cases) {
    Header encoded{};
    encode_sector_number(c.sector, encoded);
    EXPECT_EQ(encoded, c.bytes) << "sector " << c.sector;
    // Decoding is checked against the literal bytes as well, not only against the encoder's
    // output.
    EXPECT_EQ(decode_sector_number(c.bytes), c.sector) << "sector " << c.sector;
  }
}

TEST(SectorOffset, IsSectorTimes512WithoutWrapping) {
  // 4194304 * 512 = 2^31, and 0xFFFFFFFF * 512 = 2199023255040. A 32-bit product would wrap both
  // of these.
  EXPECT_EQ(sector_offset(4194303), 2147483136U);
  EXPECT_EQ(sector_offset(4194304), 2147483648U);           // 2 GiB
  EXPECT_EQ(sector_offset(8388611), 4294968832U);           // past 4 GiB
  EXPECT_EQ(sector_offset(0xFFFFFFFF), 2199023255040U);     // just under 2 TiB
}

TEST(SectorRecord, EncodesAndParsesAs516Bytes) {
  std::array<std::byte, SECTOR_SIZE> data{};
  // Each position gets a different value (i * 7 + 3, reduced modulo 256 by std::byte), so a
  // shifted or misplaced data byte shows up.
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = std::byte(i * 7 + 3);
  std::array<std::byte, RECORD_SIZE> bytes{};
  encode_record({0x0A0B0C0D, data}, bytes);

  // 0x0A0B0C0D must lead the record as 0D 0C 0B 0A, with the data following at HEADER_SIZE.
  EXPECT_EQ((Header{bytes[0], bytes[1], bytes[2], bytes[3]}), header(0x0D, 0x0C, 0x0B, 0x0A));
  EXPECT_TRUE(std::ranges::equal(std::span(bytes).subspan(HEADER_SIZE), data));

  const SectorRecord parsed = parse_record(bytes);
  EXPECT_EQ(parsed.sector, 0x0A0B0C0DU);
  EXPECT_TRUE(std::ranges::equal(parsed.data, data));
}

}  // namespace
}  // namespace savtools

#include "savtools/sav_format.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

namespace savtools {
namespace {

using Header = std::array<std::byte, HEADER_SIZE>;

Header header(unsigned b0, unsigned b1, unsigned b2, unsigned b3) {
  return {std::byte(b0), std::byte(b1), std::byte(b2), std::byte(b3)};
}

struct EncodingCase {
  std::uint32_t sector;
  Header bytes;
};

TEST(SectorNumber, IsStoredLeastSignificantByteFirst) {
  const EncodingCase cases[] = {
      {0, header(0x00, 0x00, 0x00, 0x00)},
      {1, header(0x01, 0x00, 0x00, 0x00)},
      {256, header(0x00, 0x01, 0x00, 0x00)},
      {1439, header(0x9F, 0x05, 0x00, 0x00)},
      {0x12345678, header(0x78, 0x56, 0x34, 0x12)},
      {0xFFFFFFFF, header(0xFF, 0xFF, 0xFF, 0xFF)},
  };
  for (const auto& c : cases) {
    Header encoded{};
    encode_sector_number(c.sector, encoded);
    EXPECT_EQ(encoded, c.bytes) << "sector " << c.sector;
    EXPECT_EQ(decode_sector_number(c.bytes), c.sector) << "sector " << c.sector;
  }
}

TEST(SectorNumber, DecodingGivesBackEveryBoundaryValue) {
  const std::uint32_t values[] = {0,          1,          0x7F,       0x80,       0xFF,
                                  0x100,      0xFFFF,     0x10000,    0xFFFFFF,   0x1000000,
                                  4194303,    4194304,    8388611,    0x7FFFFFFF, 0x80000000,
                                  0xFFFFFFFE, 0xFFFFFFFF};
  for (const std::uint32_t value : values) {
    Header encoded{};
    encode_sector_number(value, encoded);
    EXPECT_EQ(decode_sector_number(encoded), value);
  }
}

TEST(SectorOffset, IsSectorTimes512WithoutWrapping) {
  EXPECT_EQ(sector_offset(4194303), 2147483136U);
  EXPECT_EQ(sector_offset(4194304), 2147483648U);           // 2 GiB
  EXPECT_EQ(sector_offset(8388611), 4294968832U);           // past 4 GiB
  EXPECT_EQ(sector_offset(0xFFFFFFFF), 2199023255040U);     // just under 2 TiB
}

TEST(SectorRecord, EncodesAndParsesAs516Bytes) {
  std::array<std::byte, SECTOR_SIZE> data{};
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = std::byte(i * 7 + 3);
  std::array<std::byte, RECORD_SIZE> bytes{};
  encode_record({1439, data}, bytes);

  EXPECT_EQ(bytes[0], std::byte{0x9F});
  EXPECT_EQ(bytes[1], std::byte{0x05});
  EXPECT_EQ(bytes[4], data[0]);
  EXPECT_EQ(bytes[RECORD_SIZE - 1], data[SECTOR_SIZE - 1]);

  const SectorRecord parsed = parse_record(bytes);
  EXPECT_EQ(parsed.sector, 1439U);
  EXPECT_TRUE(std::ranges::equal(parsed.data, data));
}

}  // namespace
}  // namespace savtools

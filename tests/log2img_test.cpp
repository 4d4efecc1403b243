#include <filesystem>
#include <vector>

#include "support/fifo_peer.hpp"
#include "support/log2img_cases.hpp"
#include "support/program_test.hpp"

namespace savtools::testing {
namespace {

namespace fs = std::filesystem;

using Log2imgTest = ProgramTest;

const Bytes& IMAGE = log2img_case_image();

TEST_F(Log2imgTest, AppliesRecordsAndHandlesEveryKindOfEnding) {
  for (const auto& c : log2img_cases()) {
    SCOPED_TRACE(c.name);
    put("in.sav", c.sav);
    put("disk.dsk", c.image_before);
    expect_run(run(log2img_path(), {"in.sav", "disk.dsk"}), c.status,
               c.message.empty() ? "" : c.message + "\n");
    EXPECT_TRUE(get("disk.dsk") == c.image_after);
  }
}

TEST_F(Log2imgTest, ASectorPastTheEndOfA720KImage) {
  put("in.sav", record_for(2000));
  put("disk.dsk", image_of(1440));
  expect_run(run(log2img_path(), {"in.sav", "disk.dsk"}), 0, "");
  const Bytes image = get("disk.dsk");
  ASSERT_EQ(image.size(), 1024512U);
  EXPECT_TRUE(image.substr(0, 737280) == image_of(1440));
  EXPECT_EQ(image.substr(737280, 1024000 - 737280), Bytes(1024000 - 737280, '\0'));
  EXPECT_TRUE(image.substr(1024000) == sector_of(2007));
}

// Sparse files: the data lands at exactly sector * 512 however far out,
// and the gap before it stays a hole rather than being written as zeros.
TEST_F(Log2imgTest, LargeSectorNumbersLandAtTheirSixtyFourBitOffsets) {
  // The farthest sector needs a file system that allows a sparse file of
  // almost 2 TiB (ext4 does, tmpfs and XFS do; ext2 and FAT do not).
  put("probe", "");
  std::error_code too_big;
  fs::resize_file(file("probe"), std::uintmax_t{0xFFFFFFFF} * 512 + 512, too_big);
  fs::remove(file("probe"));
  if (too_big) {
    GTEST_SKIP() << "the file system of " << dir.path() << " cannot hold a 2 TiB sparse file ("
                 << too_big.message() << ")";
  }
  const std::uint32_t sectors[] = {4194303, 4194304, 8388611, 0xFFFFFFFF};
  for (const std::uint32_t sector : sectors) {
    SCOPED_TRACE(sector);
    put("in.sav", record_for(sector, 42));
    put("disk.dsk", IMAGE);
    expect_run(run(log2img_path(), {"in.sav", "disk.dsk"}), 0, "");
    const std::uint64_t offset = std::uint64_t{sector} * 512;
    EXPECT_EQ(fs::file_size(file("disk.dsk")), offset + 512);
    EXPECT_TRUE(read_bytes_at(file("disk.dsk"), offset, 512) == sector_of(42));
    EXPECT_TRUE(read_bytes_at(file("disk.dsk"), 0, IMAGE.size()) == IMAGE);
    EXPECT_EQ(read_bytes_at(file("disk.dsk"), offset - 512, 512), Bytes(512, '\0'));
    EXPECT_LT(allocated_bytes(file("disk.dsk")), 1024U * 1024U);
    fs::remove(file("disk.dsk"));
  }
}

// An endless stream of records from a pipe into a full device must end,
// with the write error, rather than read forever.
TEST_F(Log2imgTest, AnEndlessStreamIntoAFullDeviceEnds) {
  if (windows_programs()) GTEST_SKIP() << "FIFOs are POSIX only";
  if (full_device_missing()) GTEST_SKIP() << FULL_DEVICE << " is Linux only";
  auto writer = FifoPeer::feeding(file("stream"), ascending(0, 64), true);
  const ProgramResult result = run(log2img_path(), {"stream", FULL_DEVICE});
  writer.finish();
  expect_run(result, 1, WRITE_ERROR_LINE);
}

}  // namespace
}  // namespace savtools::testing

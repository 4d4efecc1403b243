// The conversion routines called directly, where many cases would cost a
// process each.
#include <gtest/gtest.h>

#include <string>

#include "savtools/apply_sav_file.hpp"
#include "support/files.hpp"
#include "support/messages.hpp"

namespace savtools::testing {
namespace {

// A sav file may end at any byte of its last record: 1 to 3 bytes are
// dropped, 4 or more are a record cut short.  Either way every whole
// record before them is applied.
TEST(ApplySavFile, ASavFileMayEndAtAnyByteOfARecord) {
  const ScratchDir dir;
  const Bytes before = image_of(4);
  const Bytes whole = record(2, sector_of(1)) + record(0, sector_of(2));
  const Bytes after = with_sector(with_sector(before, 2, sector_of(1)), 0, sector_of(2));
  const Bytes cut = record(3, sector_of(3));
  for (std::size_t length = 0; length < cut.size(); ++length) {
    SCOPED_TRACE(length);
    write_bytes(dir / "in.sav", whole + cut.substr(0, length));
    write_bytes(dir / "disk.dsk", before);
    ::testing::internal::CaptureStderr();
    const int status = apply_sav_file((dir / "in.sav").c_str(), (dir / "disk.dsk").c_str());
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, length < 4 ? 0 : 1);
    EXPECT_EQ(err, length < 4 ? "" : READ_ERROR_LINE);
    EXPECT_TRUE(read_bytes(dir / "disk.dsk") == after);
  }
}

}  // namespace
}  // namespace savtools::testing

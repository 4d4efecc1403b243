// The web page's build, natively: the conversion routines on the file
// layer over memory, and the survey behind the sector map.  The page's
// browser tests compare it with the programs; here the sanitizers watch
// the layer's own memory handling too.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "savtools/apply_sav_file.hpp"
#include "savtools/make_diff_sav.hpp"
#include "savtools/make_sav_file.hpp"
#include "savtools/memory_files.hpp"
#include "savtools/sav_survey.hpp"
#include "support/files.hpp"
#include "support/diff2log_cases.hpp"
#include "support/img2log_cases.hpp"
#include "support/log2img_cases.hpp"

namespace savtools::testing {
namespace {

// Creates a memory file sized to the given bytes, with an optional larger capacity, and copies
// them in. A null file stops the test there. Empty contents skip the copy because there is nothing
// to write.
void put(const char* name, const Bytes& bytes, std::size_t capacity = 0) {
  const std::span<std::byte> file = create_memory_file(name, bytes.size(), capacity);
  ASSERT_NE(file.data(), nullptr);
  if (!bytes.empty()) std::memcpy(file.data(), bytes.data(), bytes.size());
}

// Copies the memory file's current contents into Bytes, so each check sees what a routine left
// behind. A name that was never created gives an empty span, as the refusal test below expects for
// out.sav.
Bytes taken(const char* name) {
  const std::span<const std::byte> file = memory_file_bytes(name);
  return {reinterpret_cast<const char*>(file.data()), file.size()};
}

// TearDown clears every memory file so no test inherits another's files. Tests that loop over
// cases also clear before each case, because one test runs many of them.
class MemoryFilesTest : public ::testing::Test {
 protected:
  void TearDown() override { remove_memory_files(); }
};

TEST_F(MemoryFilesTest, Log2imgUpdatesTheImageAsOnDisk) {
  for (const Log2imgCase& c : log2img_cases()) {
    SCOPED_TRACE(c.name);
    remove_memory_files();
    put("in.sav", c.sav);
    put("disk.dsk", c.image_before);
    // The status and message come from the same case table as the program test. Here the message
    // is compared without the newline the program prints after it.
    EXPECT_EQ(apply_sav_file("in.sav", "disk.dsk"), c.status);
    EXPECT_EQ(last_error_line(), c.message);
    EXPECT_TRUE(taken("disk.dsk") == c.image_after);
    // Applying records must leave the sav file's own bytes untouched.
    EXPECT_TRUE(taken("in.sav") == c.sav);
  }
}

// The sav file is created by the routine, empty, and grows as written.
TEST_F(MemoryFilesTest, Img2logWritesANewSavFile) {
  for (const Img2logCase& c : img2log_cases()) {
    SCOPED_TRACE(c.name);
    remove_memory_files();
    put("disk.dsk", c.image);
    // Only disk.dsk is put beforehand; out.sav does not exist until make_sav_file creates it.
    EXPECT_EQ(make_sav_file("disk.dsk", "out.sav"), c.status);
    EXPECT_EQ(last_error_line(), c.message);
    EXPECT_TRUE(taken("out.sav") == c.sav);
    EXPECT_TRUE(taken("disk.dsk") == c.image);
  }
}

// The page's sav file of the changes it made to a disk: diff2log's.
TEST_F(MemoryFilesTest, Diff2logWritesTheRecordsOfTheSectorsThatDiffer) {
  for (const Diff2logCase& c : diff2log_cases()) {
    SCOPED_TRACE(c.name);
    remove_memory_files();
    put("old.dsk", c.old_image);
    put("new.dsk", c.new_image);
    // Every diff case expects success: status 0 and an empty error line.
    EXPECT_EQ(make_diff_sav("old.dsk", "new.dsk", "out.sav"), 0);
    EXPECT_EQ(last_error_line(), "");
    EXPECT_TRUE(taken("out.sav") == c.sav);
  }
}

// A missing input or one name given for both files returns 1 and sets no error line. Nothing is
// created or changed: out.sav stays absent and disk.dsk keeps its two sectors.
TEST_F(MemoryFilesTest, MissingFilesAndOneFileTwiceAreRefusedWithoutAMessage) {
  put("disk.dsk", image_of(2));
  EXPECT_EQ(apply_sav_file("none.sav", "disk.dsk"), 1);
  EXPECT_EQ(apply_sav_file("disk.dsk", "disk.dsk"), 1);
  EXPECT_EQ(make_sav_file("none.dsk", "out.sav"), 1);
  EXPECT_EQ(last_error_line(), "");
  EXPECT_TRUE(memory_file_bytes("out.sav").empty());
  EXPECT_TRUE(taken("disk.dsk") == image_of(2));
}

// Six records: sector 0 once, sector 1 three times, and 1440 and 5000, both past a 1440-sector
// disk. That gives 4 distinct sectors and past_disk 2. The trailing "xyz" is 3 bytes, too few for
// a record.
TEST(SavSurvey, CountsWhatTheRecordsWrite) {
  const Bytes sav = record(0, sector_of(1)) + record(1, sector_of(2)) + record(1, sector_of(3)) +
                    record(1440, sector_of(4)) + record(5000, sector_of(5)) +
                    record(1, sector_of(6)) + "xyz";
  const auto* bytes = reinterpret_cast<const std::byte*>(sav.data());
  SavSurvey survey;
  survey_sav({bytes, sav.size()}, survey);
  EXPECT_EQ(survey.counts[0], 1U);
  EXPECT_EQ(survey.counts[1], 3U);
  EXPECT_EQ(survey.counts[1439], 0U);
  EXPECT_EQ(survey.records, 6U);
  EXPECT_EQ(survey.distinct_sectors, 4U);
  EXPECT_EQ(survey.past_disk, 2U);
  EXPECT_EQ(survey.largest_sector, 5000U);
  EXPECT_EQ(survey.trailing_bytes, 3U);
  // For a 737280-byte (1440-sector) image, the largest sector 5000 grows it to 5001 * 512. An
  // image already larger than that, 9000000, keeps its size.
  EXPECT_EQ(image_size_after(survey, 737280), 5001U * 512U);
  EXPECT_EQ(image_size_after(survey, 9000000), 9000000U);

  // Surveying only the 3 bytes resets the result. There are no records, all 3 bytes are trailing,
  // and the image size is unchanged.
  survey_sav({bytes, 3}, survey);
  EXPECT_EQ(survey.records, 0U);
  EXPECT_EQ(survey.trailing_bytes, 3U);
  EXPECT_EQ(image_size_after(survey, 1000), 1000U);
}

}  // namespace
}  // namespace savtools::testing

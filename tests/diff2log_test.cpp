// diff2log run as users run it: the table of cases on files, then what
// only files show (one file named twice, a sav file that may hold an
// image, pipes), and random pairs of disks edited with mtools.  A file that
// cannot be opened, read or written is in conversion_programs_test.cpp,
// with the other conversions.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "support/diff2log_cases.hpp"
#include "support/fifo_peer.hpp"
#include "support/program_test.hpp"

namespace savtools::testing {
namespace {

namespace fs = std::filesystem;

class Diff2logTest : public ProgramTest {
 protected:
  // Runs diff2log on two images and checks that neither changed.
  ProgramResult diff(const std::string& old_name, const std::string& new_name,
                     const std::string& sav_name) const {
    const Bytes old_bytes = get(old_name);
    const Bytes new_bytes = get(new_name);
    ProgramResult result = run(diff2log_path(), {old_name, new_name, sav_name});
    EXPECT_TRUE(get(old_name) == old_bytes) << old_name << " changed";
    EXPECT_TRUE(get(new_name) == new_bytes) << new_name << " changed";
    return result;
  }

  // What log2img makes of a copy of the old image with the sav file.
  Bytes applied_to_copy(const std::string& sav_name, const std::string& old_name) const {
    put("copy.dsk", get(old_name));
    expect_run(run(log2img_path(), {sav_name, "copy.dsk"}), 0, "");
    return get("copy.dsk");
  }
};

TEST_F(Diff2logTest, WritesARecordOfEachSectorThatDiffersInAscendingOrder) {
  for (const auto& c : diff2log_cases()) {
    SCOPED_TRACE(c.name);
    put("old.dsk", c.old_image);
    put("new.dsk", c.new_image);
    put("out.sav", "an older and unrelated sav file");
    expect_run(diff("old.dsk", "new.dsk", "out.sav"), 0, "");
    EXPECT_TRUE(get("out.sav") == c.sav) << get("out.sav").size() << " bytes";
    EXPECT_TRUE(applied_to_copy("out.sav", "old.dsk") == c.copy);
  }
}

TEST_F(Diff2logTest, FewerThanThreeOperandsShowTheUsageAndTouchNoFile) {
  put("old.dsk", image_of(4));
  put("new.dsk", image_of(4, 9));
  const std::vector<std::vector<std::string>> cases = {
      {}, {"old.dsk"}, {"old.dsk", "new.dsk"}, {""}};
  for (const auto& arguments : cases) {
    SCOPED_TRACE(std::to_string(arguments.size()) + " operands");
    expect_run(run(diff2log_path(), arguments), 1, DIFF2LOG_USAGE);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 2);
  }
}

TEST_F(Diff2logTest, OperandsAfterTheThirdAreIgnored) {
  put("old.dsk", image_of(4));
  put("new.dsk", with_sector(image_of(4), 1, sector_of(1)));
  expect_run(diff("old.dsk", "new.dsk", "out.sav"), 0, "");
  expect_run(run(diff2log_path(), {"old.dsk", "new.dsk", "more.sav", "extra", "-x"}), 0, "");
  EXPECT_TRUE(get("more.sav") == record(1, sector_of(1)));
  EXPECT_FALSE(fs::exists(file("extra")));
}

// Written while it is read, an image would be lost: the sav file named as
// either image, however it is named, is refused and nothing changes.
TEST_F(Diff2logTest, TheSavFileNamedAsAnImageIsRefusedAndNothingChanges) {
  const Bytes old_image = image_of(1440);
  const Bytes new_image = with_sector(old_image, 5, sector_of(1));
  fs::create_directory(file("sub"));
  struct Case {
    std::string old_name, new_name, sav;
  } const cases[] = {
      {"old.dsk", "new.dsk", "old.dsk"},       {"old.dsk", "new.dsk", "new.dsk"},
      {"old.dsk", "new.dsk", "./new.dsk"},     {"old.dsk", "new.dsk", "sub/../old.dsk"},
      {"old.dsk", "new.dsk", "hard.dsk"},      {"old.dsk", "new.dsk", "soft.dsk"},
      {"soft.dsk", "new.dsk", "old.dsk"},      {"new.dsk", "new.dsk", "hard.dsk"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.old_name + " " + c.new_name + " " + c.sav);
    put("old.dsk", old_image);
    put("new.dsk", new_image);
    fs::remove(file("hard.dsk"));
    fs::remove(file("soft.dsk"));
    fs::create_hard_link(file("new.dsk"), file("hard.dsk"));
    fs::create_symlink("old.dsk", file("soft.dsk"));
    expect_run(run(diff2log_path(), {c.old_name, c.new_name, c.sav}), 1, "");
    EXPECT_TRUE(get("old.dsk") == old_image);
    EXPECT_TRUE(get("new.dsk") == new_image);
  }
}

// One image given twice differs from itself nowhere.
TEST_F(Diff2logTest, OneImageGivenAsBothGivesAnEmptySavFile) {
  put("disk.dsk", image_of(1440));
  fs::create_hard_link(file("disk.dsk"), file("hard.dsk"));
  for (const char* second : {"disk.dsk", "hard.dsk"}) {
    SCOPED_TRACE(second);
    put("out.sav", "an older sav file");
    expect_run(diff("disk.dsk", second, "out.sav"), 0, "");
    EXPECT_EQ(get("out.sav"), "");
  }
}

// A sav file longer than what was read of an image and starting with it
// may be that image under a name that hides it (a layer, a loop device):
// it is left alone.  What is read before the sav file is emptied is a
// block of 256 sectors: a file just as long as a whole block may be an
// image that is read on, and is left alone too, while a separate file
// just as long as an image read whole is replaced.
TEST_F(Diff2logTest, ASavFileThatMayHoldAnImageIsLeftAlone) {
  const Bytes old_image = image_of(1440);
  const Bytes new_image = with_sector(old_image, 5, sector_of(1));
  const Bytes small = image_of(200);
  struct Case {
    std::string name;
    Bytes old_image, new_image, sav;
    bool replaced;
  } const cases[] = {
      {"a copy of the old image", old_image, new_image, old_image, false},
      {"a copy of the new image", old_image, new_image, new_image, false},
      {"the new image's first 257 sectors", old_image, new_image,
       new_image.substr(0, std::size_t{257} * 512), false},
      {"the new image's first 256 sectors", old_image, new_image,
       new_image.substr(0, std::size_t{256} * 512), false},
      {"a copy of a small old image", small, with_sector(small, 5, sector_of(1)), small, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    put("old.dsk", c.old_image);
    put("new.dsk", c.new_image);
    put("out.sav", c.sav);
    if (c.replaced) {
      expect_run(diff("old.dsk", "new.dsk", "out.sav"), 0, "");
      EXPECT_TRUE(get("out.sav") == record(5, sector_of(1)));
    } else {
      expect_run(diff("old.dsk", "new.dsk", "out.sav"), 1, "");
      EXPECT_TRUE(get("out.sav") == c.sav);
    }
  }
}

// The images are read from their starts to their ends without seeking,
// the sav file written in one pass: FIFOs work as all three, and the old
// image is read to its end even where the new one is shorter.
TEST_F(Diff2logTest, FifosWorkAsImagesAndAsSavFile) {
  if (windows_programs()) GTEST_SKIP() << "FIFOs are POSIX only";
  const Bytes old_image = image_of(1440);
  const Bytes new_image = with_sector(old_image, 700, sector_of(1)).substr(0, std::size_t{1000} * 512);
  auto old_feeder = FifoPeer::feeding(file("old.fifo"), old_image);
  auto new_feeder = FifoPeer::feeding(file("new.fifo"), new_image);
  auto drainer = FifoPeer::draining(file("sav.fifo"));
  const ProgramResult result = run(diff2log_path(), {"old.fifo", "new.fifo", "sav.fifo"});
  old_feeder.finish();
  new_feeder.finish();
  const Bytes sav = drainer.finish();
  expect_run(result, 0, "");
  EXPECT_TRUE(sav == record(700, sector_of(1)));
}

// Random pairs of a 720 KB FAT12 disk and the same disk edited with mtools
// (files copied in, overwritten, deleted and renamed, folders made): the
// sav file holds exactly the sectors that differ, log2img makes the edited
// disk of a copy of the first, and fsck.fat finds it clean.
class Diff2logMtoolsTest : public Diff2logTest {
 protected:
  void SetUp() override {
    for (const char* tool : {"mformat", "mcopy", "mdel", "mren", "mmd", "fsck.fat"}) {
      if (find_on_path(tool).empty()) {
        GTEST_SKIP() << tool << " is not installed (Debian packages mtools, dosfstools)";
      }
    }
  }

  void tool(const std::string& name, std::vector<std::string> arguments) const {
    arguments.insert(arguments.begin(), find_on_path(name));
    const ProgramResult result = run_command(arguments);
    ASSERT_EQ(result.status, 0) << name << ": " << result.err;
  }

  // A file of SIZE bytes that tells which file it is, at every offset.
  void put_file(const std::string& name, std::size_t size, std::mt19937& random) const {
    Bytes bytes(size, '\0');
    for (auto& b : bytes) b = static_cast<char>(random());
    put(name, bytes);
  }

  // One random edit of the disk, with file names from 0 to 5 and folders
  // from 0 to 1, so that later edits meet earlier ones.
  void edit(const std::string& disk, std::mt19937& random) const {
    const auto pick = [&](unsigned n) { return static_cast<unsigned>(random() % n); };
    // Built with += rather than a literal plus a temporary string, which
    // GCC 12 warns wrongly about (-Wrestrict).
    const auto numbered = [&](char letter, unsigned n) {
      std::string made(1, letter);
      made += std::to_string(pick(n));
      return made;
    };
    const std::string name = numbered('F', 6) + ".DAT";
    const std::string folder = numbered('D', 2);
    const std::string in_folder = pick(2) == 0 ? "::" : "::" + folder + "/";
    // What may fail (the file or folder is not there, or is there
    // already) is made and its status not looked at.
    const auto attempt = [&](const std::string& tool_name, std::vector<std::string> arguments) {
      arguments.insert(arguments.begin(), find_on_path(tool_name));
      (void)run_command(arguments);
    };
    switch (pick(5)) {
      case 0:
      case 1:
        if (in_folder != "::") attempt("mmd", {"-D", "s", "-i", disk, "::" + folder});
        put_file("file.tmp", pick(20000), random);
        tool("mcopy", {"-o", "-i", disk, "file.tmp", in_folder + name});
        break;
      case 2:
        attempt("mdel", {"-i", disk, in_folder + name});
        break;
      case 3:
        attempt("mren", {"-D", "s", "-i", disk, in_folder + name,
                         in_folder + numbered('R', 6) + ".DAT"});
        break;
      default:
        attempt("mmd", {"-D", "s", "-i", disk, "::" + folder});
        break;
    }
  }
};

TEST_F(Diff2logMtoolsTest, RandomEditsOfADiskRoundTripThroughLog2img) {
  constexpr unsigned PAIRS = 12;
  for (unsigned seed = 1; seed <= PAIRS; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    put("a.dsk", Bytes(737280, '\0'));
    tool("mformat", {"-i", "a.dsk", "-f", "720", "::"});
    for (unsigned i = 0; i < 6; ++i) edit("a.dsk", random);
    put("b.dsk", get("a.dsk"));
    const unsigned edits = 1 + static_cast<unsigned>(random() % 8);
    for (unsigned i = 0; i < edits; ++i) edit("b.dsk", random);
    // Half the pairs the other way round: the sav file takes the edits out.
    if (seed % 2 == 0) {
      put("t.dsk", get("a.dsk"));
      put("a.dsk", get("b.dsk"));
      put("b.dsk", get("t.dsk"));
    }
    expect_run(diff("a.dsk", "b.dsk", "ab.sav"), 0, "");
    EXPECT_TRUE(get("ab.sav") == session_sav(get("a.dsk"), get("b.dsk")));
    EXPECT_TRUE(applied_to_copy("ab.sav", "a.dsk") == get("b.dsk"));
    const ProgramResult check = run_command({find_on_path("fsck.fat"), "-n", "copy.dsk"});
    EXPECT_EQ(check.status, 0) << check.out << check.err;
  }
}

}  // namespace
}  // namespace savtools::testing

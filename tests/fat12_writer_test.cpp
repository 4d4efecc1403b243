// The FAT12 writer on disks that mformat makes, each result read back by
// mtools (mdir, mtype, mshowfat), checked by fsck.fat -n and by the
// report's own checker: files put into the root and into folders, a
// folder that grows, a file replaced, names mapped as DOS maps them, a
// full disk, a full root folder, an empty file, folders made and deleted,
// and a damaged disk that is not written into.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "savtools/fat12.hpp"
#include "savtools/fat12_writer.hpp"
#include "support/fat12_disk.hpp"
#include "support/files.hpp"
#include "support/program_run.hpp"

namespace savtools {
namespace {

using testing::Bytes;

constexpr std::size_t DISK_BYTES = 737280;
const DosTime NOON{2024, 5, 17, 12, 34, 56};

std::span<const std::byte> as_bytes(const Bytes& bytes) {
  return std::as_bytes(std::span(bytes.data(), bytes.size()));
}

class Fat12WriterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* tool : {"mformat", "mdir", "mtype", "mshowfat", "mcopy", "fsck.fat"}) {
      if (testing::find_on_path(tool).empty()) {
        GTEST_SKIP() << tool << " is not installed (Debian packages mtools and dosfstools)";
      }
    }
    disk_ = std::vector<std::byte>(MAX_DISK_BYTES);
    testing::write_bytes(path(), Bytes(DISK_BYTES, '\0'));
    tool({"mformat", "-i", path(), "-f", "720", "::"});
    load();
  }

  std::string path() const { return (dir_.path() / "disk.dsk").string(); }

  testing::ProgramResult tool(std::vector<std::string> command) const {
    command[0] = testing::find_on_path(command[0]);
    testing::RunOptions options;
    options.directory = dir_.path();
    return testing::run_command(command, options);
  }

  // The disk file into the writer's room, and back.
  void load() {
    const Bytes bytes = testing::read_bytes(path());
    std::ranges::fill(disk_, std::byte{0});
    std::memcpy(disk_.data(), bytes.data(), bytes.size());
  }
  void save() const {
    testing::write_bytes(path(), Bytes(reinterpret_cast<const char*>(disk_.data()), DISK_BYTES));
  }
  WritableDisk writable() {
    return {std::span<std::byte, MAX_DISK_BYTES>(disk_.data(), MAX_DISK_BYTES), DISK_BYTES / 512};
  }

  EditResult put(const std::string& folder, const std::string& name, const Bytes& bytes) {
    const EditResult result = put_file(writable(), folder, name, as_bytes(bytes), NOON);
    save();
    return result;
  }

  std::string mapped(const EditResult& result) const {
    std::string text;
    append_mapped_name(text, result.mapped);
    return text;
  }

  // fsck.fat finds nothing, nor does the report's checker.
  void expect_clean() const {
    const testing::ProgramResult fsck = tool({"fsck.fat", "-n", path()});
    EXPECT_EQ(fsck.status, 0) << fsck.out << fsck.err;
    auto listing = std::make_unique<FatListing>();
    read_fat12(DiskBytes(disk_.data(), MAX_DISK_BYTES), DISK_BYTES / 512, *listing);
    EXPECT_EQ(listing->damaged_entries, 0U);
    EXPECT_EQ(listing->lost_clusters, 0U);
  }

  Bytes typed(const std::string& file) const {
    const testing::ProgramResult result = tool({"mtype", "-i", path(), "::" + file});
    EXPECT_EQ(result.status, 0) << file << ": " << result.err;
    return result.out;
  }

  std::string chain(const std::string& file) const {
    std::string out = tool({"mshowfat", "-i", path(), "::" + file}).out;
    out = out.substr(out.find(' ') + 1);
    while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
    return out;
  }

  testing::ScratchDir dir_;
  std::vector<std::byte> disk_;
};

// STEM, then N, then SUFFIX (appended in place: GCC 12 warns falsely of
// overlapping copies in "F" + std::to_string(n) + ".TXT").
std::string numbered(std::string stem, std::size_t n, std::string_view suffix = "") {
  stem.append(std::to_string(n)).append(suffix);
  return stem;
}

Bytes text(const std::string& tag, std::size_t length) {
  Bytes bytes;
  while (bytes.size() < length) bytes.append(tag).append(" ").append(numbered("", bytes.size(), "\r\n"));
  bytes.resize(length);
  return bytes;
}

TEST_F(Fat12WriterTest, PutsFilesWhereMsxDosWouldAndMtoolsReadsThem) {
  ASSERT_EQ(put("", "game.bas", text("game", 3000)).outcome, EditOutcome::done);
  ASSERT_EQ(make_folder(writable(), "", "saves", NOON).outcome, EditOutcome::done);
  save();
  ASSERT_EQ(put("SAVES", "slot1.dat", text("slot", 700)).outcome, EditOutcome::done);
  ASSERT_EQ(put("", "empty.txt", "").outcome, EditOutcome::done);
  expect_clean();
  EXPECT_EQ(typed("GAME.BAS"), text("game", 3000));
  EXPECT_EQ(typed("SAVES/SLOT1.DAT"), text("slot", 700));
  EXPECT_EQ(typed("EMPTY.TXT"), "");
  // The lowest free clusters, in order: 3,000 bytes in 1 KB clusters.
  EXPECT_EQ(chain("GAME.BAS"), "<2-4>");
  EXPECT_EQ(chain("SAVES"), "<5>");
  EXPECT_EQ(chain("SAVES/SLOT1.DAT"), "<6>");
  // The entry in the first free slot, with the time given.
  const std::string listing = tool({"mdir", "-i", path(), "::"}).out;
  EXPECT_NE(listing.find("GAME     BAS      3000 2024-05-17  12:34"), std::string::npos) << listing;
  const std::string in_folder = tool({"mdir", "-i", path(), "::SAVES"}).out;
  EXPECT_NE(in_folder.find("SLOT1    DAT       700"), std::string::npos) << in_folder;
}

TEST_F(Fat12WriterTest, AFullSubfolderGrowsByOneClusterAndAFullRootIsRefused) {
  ASSERT_EQ(make_folder(writable(), "", "many", NOON).outcome, EditOutcome::done);
  // A 1 KB cluster holds 32 entries: "." and "..", then 30 files.
  for (int i = 0; i < 31; ++i) {
    ASSERT_EQ(put("MANY", numbered("F", static_cast<std::size_t>(i), ".TXT"), text("f", 10)).outcome,
              EditOutcome::done);
  }
  expect_clean();
  // The folder's new cluster is taken first, then the file's.
  EXPECT_EQ(chain("MANY"), "<2> <33>");
  EXPECT_EQ(chain("MANY/F30.TXT"), "<34>");
  EXPECT_EQ(typed("MANY/F30.TXT"), text("f", 10));

  // 112 entries in the root of a 720 KB disk: MANY and 111 more.
  for (int i = 0; i < 111; ++i) {
    ASSERT_EQ(put("", numbered("R", static_cast<std::size_t>(i)), "").outcome, EditOutcome::done)
        << i;
  }
  const Bytes full = testing::read_bytes(path());
  EXPECT_EQ(put("", "ONE.MORE", "x").outcome, EditOutcome::root_full);
  EXPECT_EQ(make_folder(writable(), "", "DIR", NOON).outcome, EditOutcome::root_full);
  EXPECT_TRUE(testing::read_bytes(path()) == full);
  expect_clean();
}

TEST_F(Fat12WriterTest, ReplacesAFileOfTheSameNameAndFreesItsClusters) {
  ASSERT_EQ(put("", "A.TXT", text("a", 5000)).outcome, EditOutcome::done);
  ASSERT_EQ(put("", "B.TXT", text("b", 100)).outcome, EditOutcome::done);
  const EditResult replaced = put("", "a.txt", text("new a", 1500));
  EXPECT_EQ(replaced.outcome, EditOutcome::done);
  EXPECT_TRUE(replaced.mapped.replaces);
  EXPECT_FALSE(replaced.mapped.changed);
  expect_clean();
  EXPECT_EQ(typed("A.TXT"), text("new a", 1500));
  EXPECT_EQ(chain("A.TXT"), "<2-3>");
  EXPECT_EQ(typed("B.TXT"), text("b", 100));
}

TEST_F(Fat12WriterTest, MapsNamesAsDosDoes) {
  ASSERT_EQ(put("", "VERYLONG.TEX", "x").outcome, EditOutcome::done);
  ASSERT_EQ(make_folder(writable(), "", "README", NOON).outcome, EditOutcome::done);
  save();
  struct Case {
    std::string given, shown;
    bool changed;
  } const cases[] = {
      {"game.bas", "GAME.BAS", false},
      {"my file.txt", "MY_FILE.TXT", true},
      {"a*b?.c", "A_B_.C", true},
      {"verylongname.text", "VERYLO~1.TEX", true},  // cut, and it meets VERYLONG.TEX
      {"readme", "README~1", true},                 // a folder is not replaced by a file
      {".profile", "PROFILE", false},
      {"two.dots.txt", "TWO_DOTS.TXT", true},
      {"\xEF\xBD\xB1\xEF\xBD\xB2.txt", "\\xB1\\xB2.TXT", false},  // half-width katakana
      {"caf\xC3\xA9.txt", "CAF_.TXT", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.given);
    const EditResult result = map_file_name(writable(), "", c.given);
    ASSERT_EQ(result.outcome, EditOutcome::done);
    EXPECT_EQ(mapped(result), c.shown);
    EXPECT_EQ(result.mapped.changed, c.changed);
  }
  // Putting the file gives it that name, and mtools finds it there.
  ASSERT_EQ(put("", "verylongname.text", "long").outcome, EditOutcome::done);
  EXPECT_EQ(typed("VERYLO~1.TEX"), "long");
  expect_clean();
}

TEST_F(Fat12WriterTest, RefusesWhatItCannotDoAndWritesNothing) {
  ASSERT_EQ(put("", "A.TXT", text("a", 100)).outcome, EditOutcome::done);
  ASSERT_EQ(make_folder(writable(), "", "FULL", NOON).outcome, EditOutcome::done);
  save();
  ASSERT_EQ(put("FULL", "IN.TXT", "in").outcome, EditOutcome::done);
  const Bytes before = testing::read_bytes(path());

  // 713 clusters of 1 KB, 3 in use.
  const EditResult too_big = put("", "BIG.BIN", Bytes(std::size_t{800} * 1024, 'x'));
  EXPECT_EQ(too_big.outcome, EditOutcome::no_room);
  EXPECT_EQ(too_big.bytes_free, 710U * 1024);
  EXPECT_EQ(too_big.bytes_needed, 800U * 1024);
  EXPECT_EQ(put("NOWHERE", "X.TXT", "x").outcome, EditOutcome::no_folder);
  EXPECT_EQ(delete_entry(writable(), "FULL").outcome, EditOutcome::not_empty);
  EXPECT_EQ(delete_entry(writable(), "NONE.TXT").outcome, EditOutcome::no_file);
  EXPECT_EQ(make_folder(writable(), "", "full", NOON).outcome, EditOutcome::name_taken);
  save();
  EXPECT_TRUE(testing::read_bytes(path()) == before);

  // A damaged disk: A.TXT's cluster 2 leads back to itself.  Nothing is written
  // into it.
  testing::set_fat12_cell(disk_, 2, 2);
  save();
  const Bytes damaged = testing::read_bytes(path());
  EXPECT_EQ(put("", "NEW.TXT", "new").outcome, EditOutcome::damaged);
  EXPECT_EQ(delete_entry(writable(), "A.TXT").outcome, EditOutcome::damaged);
  EXPECT_TRUE(testing::read_bytes(path()) == damaged);
}

TEST_F(Fat12WriterTest, DeletesFilesAndEmptyFolders) {
  ASSERT_EQ(put("", "A.TXT", text("a", 3000)).outcome, EditOutcome::done);
  ASSERT_EQ(make_folder(writable(), "", "DIR", NOON).outcome, EditOutcome::done);
  save();
  ASSERT_EQ(put("DIR", "B.TXT", text("b", 10)).outcome, EditOutcome::done);
  ASSERT_EQ(delete_entry(writable(), "DIR/B.TXT").outcome, EditOutcome::done);
  ASSERT_EQ(delete_entry(writable(), "DIR").outcome, EditOutcome::done);
  ASSERT_EQ(delete_entry(writable(), "A.TXT").outcome, EditOutcome::done);
  save();
  expect_clean();
  EXPECT_EQ(tool({"mdir", "-b", "-i", path(), "::"}).out, "");
  // Everything free again: the next file starts at cluster 2.
  ASSERT_EQ(put("", "C.TXT", "c").outcome, EditOutcome::done);
  EXPECT_EQ(chain("C.TXT"), "<2>");
}

// Random changes: fsck.fat, mtype and the checker agree with what they
// made; and diff2log's sav file of them, applied by log2img to a copy of
// the disk before, gives the disk after, holding just the sectors that
// differ.
TEST_F(Fat12WriterTest, RandomChangesLeaveADiskThatMtoolsAndFsckAgreeWith) {
  std::mt19937 random(7);  // NOLINT(cert-msc32-c,cert-msc51-cpp): the same changes every run
  const Bytes before = testing::read_bytes(path());
  std::map<std::string, Bytes> files;
  std::vector<std::string> folders{""};
  for (int step = 0; step < 60; ++step) {
    const std::string folder = folders[random() % folders.size()];
    const std::string prefix = folder.empty() ? "" : folder + "/";
    switch (random() % 4) {
      case 0:
      case 1: {
        const std::string name = numbered("F", random() % 40, ".DAT");
        Bytes bytes = text(name, random() % 9000);
        const EditResult result = put(folder, name, bytes);
        if (result.outcome == EditOutcome::done) files[prefix + name] = bytes;
        break;
      }
      case 2: {
        if (folders.size() > 4) break;
        const std::string name = numbered("D", random() % 10);
        if (make_folder(writable(), folder, name, NOON).outcome == EditOutcome::done) {
          folders.push_back(prefix + name);
        }
        save();
        break;
      }
      default: {
        if (files.empty()) break;
        auto chosen = files.begin();
        std::advance(chosen, static_cast<std::ptrdiff_t>(random() % files.size()));
        ASSERT_EQ(delete_entry(writable(), chosen->first).outcome, EditOutcome::done);
        save();
        files.erase(chosen);
        break;
      }
    }
  }
  expect_clean();
  for (const auto& [file, bytes] : files) EXPECT_EQ(typed(file), bytes) << file;

  const Bytes after = testing::read_bytes(path());
  testing::write_bytes(dir_.path() / "before.dsk", before);
  testing::RunOptions options;
  options.directory = dir_.path();
  ASSERT_EQ(testing::run_program(testing::diff2log_path(), {"before.dsk", "disk.dsk", "changes.sav"},
                                 options).status, 0);
  EXPECT_TRUE(testing::read_bytes(dir_.path() / "changes.sav") ==
              testing::session_sav(before, after));
  ASSERT_EQ(testing::run_program(testing::log2img_path(), {"changes.sav", "before.dsk"}, options)
                .status,
            0);
  EXPECT_TRUE(testing::read_bytes(dir_.path() / "before.dsk") == after);
}

}  // namespace
}  // namespace savtools

// savinfo run as users run it, on disks that mtools makes here: a FAT12
// disk, a session on a copy of it, and the sav file of the sectors that
// session changed; a blank image, another disk, a whole-disk sav file, a
// disk with no file system.  Every run: the exact name-status lines, the
// exact warnings, diff's status, and both files left as they were.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/program_test.hpp"

namespace savtools::testing {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t DISK_BYTES = 737280;

// The files of game.dsk that its session did not write: game.sav does not
// bring their data, which a blank image lacks.
const std::string NOT_BROUGHT_WHOLE = "GAME.BAS, SAVES/SLOT0.DAT";

// Text whose bytes say which file and which line they are, so that no two
// sectors of the fixtures are alike.
Bytes text_file(const std::string& tag, std::size_t lines) {
  Bytes text;
  for (std::size_t i = 0; i < lines; ++i) text += tag + " line " + std::to_string(i) + "\r\n";
  return text;
}

class SavinfoTest : public ProgramTest {
 protected:
  void SetUp() override {
    for (const char* tool : {"mformat", "mcopy", "mdel", "mmd"}) {
      if (find_on_path(tool).empty()) {
        GTEST_SKIP() << "mtools is not installed (Debian package mtools)";
      }
    }
  }

  void mtools(const std::string& tool, std::vector<std::string> arguments) const {
    arguments.insert(arguments.begin(), find_on_path(tool));
    RunOptions options;
    const ProgramResult result = run_command(arguments, options);
    ASSERT_EQ(result.status, 0) << tool << ": " << result.err;
  }

  void new_disk(const std::string& name) const {
    put(name, Bytes(DISK_BYTES, '\0'));
    mtools("mformat", {"-i", name, "-f", "720", "::"});
  }

  void copy_in(const std::string& disk, const std::string& path, const Bytes& bytes) const {
    put("file.tmp", bytes);
    mtools("mcopy", {"-o", "-i", disk, "file.tmp", "::" + path});
  }

  // game.dsk, the session's played.dsk and game.sav between them.
  void make_game() const {
    new_disk("game.dsk");
    copy_in("game.dsk", "GAME.BAS", text_file("game", 200));
    copy_in("game.dsk", "OLD.TXT", text_file("old", 3));
    copy_in("game.dsk", "HISCORE.TXT", text_file("score", 10));
    mtools("mmd", {"-i", "game.dsk", "::SAVES"});
    copy_in("game.dsk", "SAVES/SLOT0.DAT", text_file("slot 0", 40));
    put("played.dsk", get("game.dsk"));
    copy_in("played.dsk", "HISCORE.TXT", text_file("new score", 30));
    mtools("mdel", {"-i", "played.dsk", "::OLD.TXT"});
    copy_in("played.dsk", "NEW.TXT", text_file("new", 70));
    copy_in("played.dsk", "SAVES/SLOT1.DAT", text_file("slot 1", 50));
    put("game.sav", session_sav(get("game.dsk"), get("played.dsk")));
  }

  // Runs savinfo on two existing files and checks that neither changed.
  ProgramResult savinfo(const std::string& sav, const std::string& dsk) const {
    const Bytes sav_bytes = get(sav);
    const Bytes dsk_bytes = get(dsk);
    ProgramResult result = run(savinfo_path(), {sav, dsk});
    EXPECT_TRUE(get(sav) == sav_bytes) << sav << " changed";
    EXPECT_TRUE(get(dsk) == dsk_bytes) << dsk << " changed";
    return result;
  }
};

void expect_report(const ProgramResult& result, int status, const std::string& out,
                   const std::string& err) {
  EXPECT_FALSE(result.timed_out);
  EXPECT_EQ(result.signal, 0);
  EXPECT_EQ(result.status, status);
  EXPECT_EQ(result.out, out);
  EXPECT_EQ(result.err, err);
}

const std::string SESSION_CHANGES =
    "A\tNEW.TXT\nA\tSAVES/SLOT1.DAT\nM\tHISCORE.TXT\nD\tOLD.TXT\n";
const std::string EVERY_FILE_ADDED =
    "A\tGAME.BAS\nA\tHISCORE.TXT\nA\tNEW.TXT\nA\tSAVES/SLOT0.DAT\nA\tSAVES/SLOT1.DAT\n";

TEST_F(SavinfoTest, ReportsWhatTheSavFileDoesToEachFile) {
  make_game();
  new_disk("other.dsk");
  copy_in("other.dsk", "TITLE.BAS", text_file("title", 900));
  put("blank.dsk", Bytes(DISK_BYTES, '\0'));
  put("whole.sav", captured_sav(get("played.dsk"), 1440));
  put("empty.sav", "");
  // The boot sector gone: the layout comes from the FAT's media byte.
  put("no-bpb.dsk", with_sector(get("game.dsk"), 0, Bytes(512, '\0')));
  put("far.sav", record(100000, sector_of(1)) + record(4000000, sector_of(2)));

  struct Case {
    std::string name, sav, dsk;
    int status;
    std::string out, err;
  } const cases[] = {
      {"the right disk", "game.sav", "game.dsk", 0, SESSION_CHANGES, ""},
      {"the right disk with no BPB", "game.sav", "no-bpb.dsk", 0, SESSION_CHANGES, ""},
      {"a blank image", "game.sav", "blank.dsk", 1, EVERY_FILE_ADDED,
       blank_image_missing(NOT_BROUGHT_WHOLE).line()},
      {"another disk", "game.sav", "other.dsk", 1, EVERY_FILE_ADDED + "D\tTITLE.BAS\n",
       other_disk("GAME.BAS, SAVES, SAVES/SLOT0.DAT").line()},
      {"a whole-disk sav file on a blank image", "whole.sav", "blank.dsk", 0, EVERY_FILE_ADDED,
       ""},
      {"a whole-disk sav file on another disk", "whole.sav", "other.dsk", 0,
       EVERY_FILE_ADDED + "D\tTITLE.BAS\n", ""},
      {"a whole-disk sav file on its own disk", "whole.sav", "game.dsk", 0, SESSION_CHANGES, ""},
      {"an empty sav file", "empty.sav", "game.dsk", 0, "", ""},
      {"sector numbers past the disk", "far.sav", "game.dsk", 1, "", NOT_A_SAV.line()},
      {"the two files swapped", "game.dsk", "game.sav", 1, "",
       note_line(NO_FILE_SYSTEM) + SWAPPED.line()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    expect_report(savinfo(c.sav, c.dsk), c.status, c.out, c.err);
  }
}

// Pairs that log2img would garble or could not merge whole, each of a
// kind that once passed without a word.
TEST_F(SavinfoTest, WarnsOfEachPairThatLog2imgWouldGarbleOrCouldNotMerge) {
  make_game();
  // A session that wrote only inside the folder: its sav file holds the
  // FATs, the folder and the new file, but no sector of the root folder.
  put("inside.dsk", get("game.dsk"));
  copy_in("inside.dsk", "SAVES/SLOT9.DAT", text_file("slot 9", 30));
  put("inside.sav", session_sav(get("game.dsk"), get("inside.dsk")));
  put("blank.dsk", Bytes(DISK_BYTES, '\0'));
  new_disk("fresh.dsk");
  put("filler.dsk", Bytes(DISK_BYTES, '\xE5'));
  new_disk("other.dsk");
  copy_in("other.dsk", "TITLE.BAS", text_file("title", 900));
  const Bytes sav = get("game.sav");
  put("cut.sav", sav.substr(0, sav.size() - 100));
  put("far.sav", sav + record(0xFFFFFFFF, sector_of(1)));

  struct Case {
    std::string name, sav, dsk;
    int status;
    std::string out, err;
  } const cases[] = {
      {"a session inside a folder, on a blank image", "inside.sav", "blank.dsk", 1, "",
       BLANK_IMAGE.line()},
      {"a session inside a folder, on a freshly formatted disk", "inside.sav", "fresh.dsk", 1, "",
       damage(lost_clusters("8")).line()},
      {"a session inside a folder, on E5 filler", "inside.sav", "filler.dsk", 1, "",
       BLANK_IMAGE.line()},
      {"a sav file cut inside a record", "cut.sav", "game.dsk", 1, SESSION_CHANGES,
       cut_record("416", "9").line()},
      {"a record for sector 4,294,967,295", "far.sav", "game.dsk", 1, SESSION_CHANGES,
       grows_image("4,294,967,295", "2,199,023,255,552").line()},
      {"a disk image as the sav file, on another disk", "game.dsk", "other.dsk", 1, "",
       SAV_IS_A_DISK.line()},
      {"a sav file the disk already holds", "game.sav", "played.dsk", 0, "",
       note_line(ALREADY_MERGED)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    expect_report(savinfo(c.sav, c.dsk), c.status, c.out, c.err);
  }
}

// A device is read as far as a floppy goes: /dev/zero as the image is a
// blank image longer than any disk, and as the sav file is not one.
TEST_F(SavinfoTest, ADeviceThatNeverEndsIsNotReadToItsEnd) {
  if (!fs::exists("/dev/zero")) GTEST_SKIP() << "no /dev/zero here";
  make_game();
  expect_report(run(savinfo_path(), {"game.sav", "/dev/zero"}), 1, EVERY_FILE_ADDED,
                blank_image_missing(NOT_BROUGHT_WHOLE).line());
  expect_report(run(savinfo_path(), {"/dev/zero", "game.dsk"}), 1, "", SAV_UNENDING.line());
}

TEST_F(SavinfoTest, ADiskWithNoFileSystemGetsANoteAndNoWarning) {
  // A game's own format: sectors of its own, and a session that rewrote
  // some of them.
  put("game.dsk", image_of(1440));
  put("game.sav", record(20, sector_of(1)) + record(700, sector_of(2)));
  expect_report(savinfo("game.sav", "game.dsk"), 0, "", note_line(NO_FILE_SYSTEM));
  // The same sav file on a blank image is the blank-image mistake.
  put("blank.dsk", Bytes(DISK_BYTES, '\0'));
  expect_report(savinfo("game.sav", "blank.dsk"), 1, "",
                note_line(NO_FILE_SYSTEM) + BLANK_IMAGE.line());
  // An empty or all-zero image of any size is a blank image, not not-a-disk.
  put("empty.dsk", "");
  put("empty.sav", "");
  expect_report(savinfo("empty.sav", "empty.dsk"), 0, "", note_line(NO_FILE_SYSTEM));
}

TEST_F(SavinfoTest, AnImageOfASizeNoDiskHasIsNotADisk) {
  make_game();
  Bytes zip = "PK\x03\x04";
  zip += text_file("zip", 20);
  put("game.zip", zip);
  put("empty.sav", "");
  expect_report(savinfo("empty.sav", "game.zip"), 1, "",
                note_line(NO_FILE_SYSTEM) + not_a_disk(zip.size()).line());
  expect_report(savinfo("game.sav", "game.zip"), 1, EVERY_FILE_ADDED,
                blank_image_missing(NOT_BROUGHT_WHOLE).line() + not_a_disk(zip.size()).line());
  put("long.dsk", get("game.dsk") + "x");
  expect_report(savinfo("game.sav", "long.dsk"), 1, SESSION_CHANGES,
                not_a_disk(DISK_BYTES + 1).line());
}

TEST_F(SavinfoTest, TroubleIsStatus2) {
  put("a.sav", "");
  put("a.dsk", "");
  struct Case {
    std::string name;
    std::vector<std::string> operands;
    std::string err;
  } const cases[] = {
      {"no operand", {}, SAVINFO_USAGE},
      {"one operand", {"a.sav"}, SAVINFO_USAGE},
      {"three operands", {"a.sav", "a.dsk", "a.dsk"}, SAVINFO_USAGE},
      {"a missing sav file", {"missing.sav", "a.dsk"}, CANNOT_READ_SAV + "\n"},
      {"a missing image", {"a.sav", "missing.dsk"}, CANNOT_READ_DSK + "\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    expect_run(run(savinfo_path(), c.operands), 2, c.err);
  }
  EXPECT_FALSE(fs::exists(file("missing.dsk")));
  EXPECT_FALSE(fs::exists(file("missing.sav")));
}

// Asked for alone, the usage is the answer: standard output, status 0.
// Beside another operand, "--help" is a file name like any other.
TEST_F(SavinfoTest, HelpAloneShowsTheUsageOnStandardOutput) {
  const ProgramResult help = run(savinfo_path(), {"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out, SAVINFO_USAGE);
  EXPECT_EQ(help.err, "");
  put("a.dsk", "");
  expect_run(run(savinfo_path(), {"--help", "a.dsk"}), 2, CANNOT_READ_SAV + "\n");
  if (full_device_missing() || windows_programs()) {
    GTEST_SKIP() << "standard output on " << FULL_DEVICE << " is Linux only";
  }
  std::vector<std::string> command{"/bin/sh", "-c", "exec \"$@\" --help > " + FULL_DEVICE, "sh"};
  for (const std::string& word : program_command(savinfo_path())) command.push_back(word);
  expect_run(run_command(command), 2, WRITE_ERROR_LINE);
}

}  // namespace
}  // namespace savtools::testing

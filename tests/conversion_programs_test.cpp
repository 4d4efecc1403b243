// What log2img, img2log and diff2log do alike where a file fails them: one
// that cannot be opened, an input that cannot be read, a device that
// refuses writes, the file-size limit.  Each is one table with a row per
// program and case: the program, its operands, the files put in a folder
// of the row's own first, the status, all of standard error, what files
// hold after the run (every other file put there is unchanged) and the
// names that must not exist then.
#include <sys/resource.h>

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "support/log2img_cases.hpp"
#include "support/program_test.hpp"

namespace savtools::testing {
namespace {

namespace fs = std::filesystem;

struct File {
  std::string name;
  Bytes bytes;
};

struct Case {
  std::string program;
  std::vector<std::string> operands;
  std::vector<File> before;  // put in the folder, beside a folder "dir"
  int status;
  std::string err;  // all of standard error
  std::vector<File> after = {};  // what these files hold after the run
  std::vector<std::string> absent = {};  // names that must not exist then
  std::optional<rlim_t> file_size_limit = {};
};

void check(const Case& c, std::size_t row) {
  std::string command = "row " + std::to_string(row) + ": " + c.program;
  for (const auto& operand : c.operands) command += " '" + operand + "'";
  SCOPED_TRACE(command);
  const ScratchDir folder;
  fs::create_directory(folder / "dir");
  for (const auto& f : c.before) write_bytes(folder / f.name, f.bytes);
  RunOptions options;
  options.directory = folder.path();
  options.file_size_limit = c.file_size_limit;
  expect_run(run_program(program_path(c.program), c.operands, options), c.status, c.err);
  const auto expect_holds = [&](const File& f) {
    const Bytes now = read_bytes(folder / f.name);
    EXPECT_TRUE(now == f.bytes) << f.name << " holds " << now.size() << " bytes, not "
                                << f.bytes.size();
  };
  for (const auto& f : c.after) expect_holds(f);
  for (const auto& f : c.before) {
    const auto named = [&](const File& a) { return a.name == f.name; };
    if (std::none_of(c.after.begin(), c.after.end(), named)) expect_holds(f);
  }
  for (const auto& name : c.absent) EXPECT_FALSE(fs::exists(folder / name)) << name;
}

void check_all(std::span<const Case> cases) {
  for (std::size_t row = 0; row < cases.size(); ++row) check(cases[row], row + 1);
}

const Bytes& IMAGE = log2img_case_image();

// A file that cannot be opened ends the run without a word, and nothing is
// made or changed.
TEST(ConversionProgramsTest, FilesThatCannotBeOpenedFailWithoutAMessage) {
  const std::vector<File> log2img_files = {
      {"in.sav", record_for(5) + record_for(0) + record_for(2)}, {"disk.dsk", IMAGE}};
  const std::vector<File> img2log_files = {{"old.sav", "keep me"}, {"disk.dsk", image_of(1440)}};
  const std::vector<File> diff2log_files = {
      {"old.dsk", image_of(4)}, {"new.dsk", image_of(4, 9)}, {"old.sav", "keep me"}};
  const Case cases[] = {
      {"log2img", {"missing.sav", "disk.dsk"}, log2img_files, 1, ""},
      {"log2img", {"in.sav", "missing.dsk"}, log2img_files, 1, "", {}, {"missing.dsk"}},
      {"log2img", {"in.sav", "dir"}, log2img_files, 1, ""},
      {"log2img", {"in.sav", ""}, log2img_files, 1, ""},
      {"img2log", {"missing.dsk", "old.sav"}, img2log_files, 1, ""},
      {"img2log", {"missing.dsk", "new.sav"}, img2log_files, 1, "", {}, {"new.sav"}},
      {"img2log", {"disk.dsk", "dir"}, img2log_files, 1, ""},
      {"img2log", {"disk.dsk", "no/such/dir.sav"}, img2log_files, 1, ""},
      {"diff2log", {"missing.dsk", "new.dsk", "old.sav"}, diff2log_files, 1, ""},
      {"diff2log", {"old.dsk", "missing.dsk", "old.sav"}, diff2log_files, 1, ""},
      {"diff2log", {"missing.dsk", "new.dsk", "new.sav"}, diff2log_files, 1, "", {}, {"new.sav"}},
      {"diff2log", {"old.dsk", "missing.dsk", "new.sav"}, diff2log_files, 1, "", {}, {"new.sav"}},
      {"diff2log", {"old.dsk", "new.dsk", "dir"}, diff2log_files, 1, ""},
      {"diff2log", {"old.dsk", "new.dsk", "no/such/dir.sav"}, diff2log_files, 1, ""},
  };
  check_all(cases);
}

// A folder opens, but cannot be read.  img2log and diff2log have emptied
// the sav file by then, and write nothing into it.
TEST(ConversionProgramsTest, AnInputThatCannotBeReadIsAReadError) {
  const Case cases[] = {
      {"log2img", {"dir", "disk.dsk"}, {{"disk.dsk", IMAGE}}, 1, READ_ERROR_LINE},
      {"img2log", {"dir", "out.sav"}, {{"out.sav", "old"}}, 1, READ_ERROR_LINE, {{"out.sav", ""}}},
      {"diff2log", {"dir", "disk.dsk", "out.sav"}, {{"disk.dsk", image_of(4)}, {"out.sav", "old"}},
       1, READ_ERROR_LINE, {{"out.sav", ""}}},
      {"diff2log", {"disk.dsk", "dir", "out.sav"}, {{"disk.dsk", image_of(4)}, {"out.sav", "old"}},
       1, READ_ERROR_LINE, {{"out.sav", ""}}},
  };
  check_all(cases);
}

TEST(ConversionProgramsTest, WritesRefusedByTheDeviceAreWriteErrors) {
  if (full_device_missing()) GTEST_SKIP() << FULL_DEVICE << " is Linux only";
  const std::vector<File> diff2log_files = {
      {"old.dsk", image_of(600)}, {"new.dsk", with_sector(image_of(600), 300, sector_of(1))}};
  const Case cases[] = {
      {"log2img", {"one.sav", FULL_DEVICE}, {{"one.sav", record_for(0)}}, 1, WRITE_ERROR_LINE},
      {"log2img", {"many.sav", FULL_DEVICE},
       {{"many.sav", ascending(0, 300) + record_for(7) + record_for(3)}}, 1, WRITE_ERROR_LINE},
      {"img2log", {"disk.dsk", FULL_DEVICE}, {{"disk.dsk", image_of(1440)}}, 1, WRITE_ERROR_LINE},
      {"diff2log", {"old.dsk", "new.dsk", FULL_DEVICE}, diff2log_files, 1, WRITE_ERROR_LINE},
      // A write error needs a write: with nothing to record, the full
      // device takes the empty sav file without complaint.
      {"diff2log", {"old.dsk", "old.dsk", FULL_DEVICE}, diff2log_files, 0, ""},
  };
  check_all(cases);
}

// The file-size limit ends the run with a message, not with SIGXFSZ.  The
// output holds what came before the limit: for log2img the records before
// it, the record that would pass it putting no byte anywhere else.
TEST(ConversionProgramsTest, PassingTheFileSizeLimitIsAWriteError) {
  if (windows_programs()) GTEST_SKIP() << "Windows has no file-size limit";
  const rlim_t log2img_limit = rlim_t{64} * 1024;
  const std::size_t limit = 100000;
  const Bytes other = image_of(600, 5);
  const Case cases[] = {
      // A lone record past the limit.
      {"log2img", {"in.sav", "disk.dsk"},
       {{"in.sav", record_for(1) + record_for(200) + record_for(2)}, {"disk.dsk", IMAGE}}, 1,
       WRITE_ERROR_LINE, {{"disk.dsk", with_sector(IMAGE, 1)}}, {}, log2img_limit},
      // A run that crosses the limit.
      {"log2img", {"in.sav", "disk.dsk"},
       {{"in.sav", record_for(3) + ascending(120, 10)}, {"disk.dsk", IMAGE}}, 1, WRITE_ERROR_LINE,
       {{"disk.dsk",
         with_sectors(with_sector(IMAGE + Bytes(std::size_t{120} * 512 - IMAGE.size(), '\0'), 3),
                      120, 8)}},
       {}, log2img_limit},
      {"img2log", {"disk.dsk", "out.sav"}, {{"disk.dsk", image_of(1440)}}, 1, WRITE_ERROR_LINE,
       {{"out.sav", captured_sav(image_of(1440), 1440).substr(0, limit)}}, {}, limit},
      {"diff2log", {"old.dsk", "new.dsk", "out.sav"},
       {{"old.dsk", image_of(600)}, {"new.dsk", other}}, 1, WRITE_ERROR_LINE,
       {{"out.sav", captured_sav(other, 600).substr(0, limit)}}, {}, limit},
  };
  check_all(cases);
}

}  // namespace
}  // namespace savtools::testing

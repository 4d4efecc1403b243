#include <sys/stat.h>

#include <filesystem>

#include "support/program_test.hpp"

namespace savtools::testing {
namespace {

using FrontEndTest = ProgramTest;

struct UsageCase {
  std::string program;
  std::vector<std::string> arguments;
  std::string err;
};

TEST_F(FrontEndTest, FewerThanTwoOperandsShowUsageAndTouchNoFile) {
  const UsageCase cases[] = {
      {log2img_path(), {}, LOG2IMG_USAGE},
      {log2img_path(), {"a.sav"}, LOG2IMG_USAGE},
      {log2img_path(), {""}, LOG2IMG_USAGE},
      {img2log_path(), {}, IMG2LOG_USAGE},
      {img2log_path(), {"a.dsk"}, IMG2LOG_USAGE},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.program + " with " + std::to_string(c.arguments.size()) + " operands");
    expect_run(run(c.program, c.arguments), 1, c.err);
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
  }
}

// With standard error broken, the usage still ends with status 1, never
// by SIGPIPE or SIGXFSZ.
TEST_F(FrontEndTest, TheUsageEndsWithStatusOneWhenStandardErrorFails) {
  if (windows_programs()) GTEST_SKIP() << "closed pipes and file-size limits are POSIX only";
  RunOptions closed_pipe;
  closed_pipe.stderr_to_closed_pipe = true;
  RunOptions no_file_size;
  no_file_size.file_size_limit = 0;
  struct Case {
    std::string name;
    RunOptions options;
  } const cases[] = {{"stderr a pipe whose reader is gone", closed_pipe},
                     {"stderr a file, file-size limit 0", no_file_size}};
  for (const auto& c : cases) {
    for (const auto& program : {log2img_path(), img2log_path(), diff2log_path()}) {
      SCOPED_TRACE(c.name + ": " + program);
      expect_run(run(program, {}, c.options), 1, "");
    }
  }
}

TEST_F(FrontEndTest, OperandsAfterTheSecondAreIgnored) {
  put("in.dsk", image_of(1440));
  expect_run(run(img2log_path(), {"in.dsk", "out.sav", "extra", "--help"}), 0, "");
  put("out.dsk", Bytes(737280, '\0'));
  expect_run(run(log2img_path(), {"out.sav", "out.dsk", "-x"}), 0, "");
  EXPECT_EQ(get("out.dsk"), get("in.dsk"));
  EXPECT_FALSE(std::filesystem::exists(file("extra")));
}

TEST_F(FrontEndTest, AnOperandBeginningWithADashIsAPath) {
  put("-in.dsk", image_of(1440));
  expect_run(run(img2log_path(), {"-in.dsk", "-out.sav"}), 0, "");
  EXPECT_EQ(get("-out.sav").size(), 743040U);
}

// Reading and writing one file at once would corrupt it (img2log would
// empty the image before reading it), so both programs refuse one file
// however it is named twice, and leave it as it was.
TEST_F(FrontEndTest, OneFileNamedTwiceIsRefusedAndLeftAlone) {
  const Bytes image = image_of(1440);
  put("disk.dsk", image);
  std::filesystem::create_directory(file("sub"));
  std::filesystem::create_hard_link(file("disk.dsk"), file("hard.dsk"));
  std::filesystem::create_symlink("disk.dsk", file("soft.dsk"));
  struct Case {
    std::string first, second;
  };
  std::vector<Case> cases = {
      {"disk.dsk", "disk.dsk"},        {"disk.dsk", "./disk.dsk"},
      {"disk.dsk", "sub/../disk.dsk"}, {"disk.dsk", (dir / "disk.dsk").string()},
      {"disk.dsk", "hard.dsk"},        {"disk.dsk", "soft.dsk"},
      {"soft.dsk", "disk.dsk"},        {"hard.dsk", "soft.dsk"},
      {"soft.dsk", "hard.dsk"},
  };
  if (windows_programs()) {
    // Names differing in letter case, and backslashes, also name one file.
    cases.insert(cases.end(), {{"disk.dsk", "DISK.DSK"},
                               {"Disk.Dsk", ".\\disk.dsk"},
                               {"disk.dsk", "sub\\..\\DISK.dsk"}});
  }
  for (const auto& program : {log2img_path(), img2log_path()}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(program + " " + c.first + " " + c.second);
      expect_run(run(program, {c.first, c.second}), 1, "");
      EXPECT_TRUE(get("disk.dsk") == image);
    }
  }
}

// Opening a FIFO blocks until its other end is opened, so one FIFO named
// twice must be refused before either open: a regression hangs, and the
// time limit turns that into a failure.
TEST_F(FrontEndTest, OneFifoNamedTwiceIsRefusedWithoutBlocking) {
  if (windows_programs()) GTEST_SKIP() << "FIFOs are POSIX only";
  ASSERT_EQ(::mkfifo(file("f").c_str(), 0600), 0);
  std::filesystem::create_hard_link(file("f"), file("hard"));
  std::filesystem::create_symlink("f", file("soft"));
  const UsageCase cases[] = {
      {log2img_path(), {"f", "f"}, ""},     {img2log_path(), {"f", "f"}, ""},
      {img2log_path(), {"f", "hard"}, ""},  {log2img_path(), {"hard", "./f"}, ""},
      {img2log_path(), {"soft", "f"}, ""},
  };
  RunOptions prompt;
  prompt.time_limit = std::chrono::seconds(10);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.program + " " + c.arguments[0] + " " + c.arguments[1]);
    expect_run(run(c.program, c.arguments, prompt), 1, c.err);
  }
}

}  // namespace
}  // namespace savtools::testing

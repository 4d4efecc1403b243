#ifdef __linux__
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

#include <filesystem>
#include <vector>

#include "support/fifo_peer.hpp"
#include "support/img2log_cases.hpp"
#include "support/program_test.hpp"

namespace savtools::testing {
namespace {

namespace fs = std::filesystem;

using Img2logTest = ProgramTest;

TEST_F(Img2logTest, CapturesTheFirst1440SectorsOfImagesOfEverySize) {
  for (const auto& c : img2log_cases()) {
    SCOPED_TRACE(c.name);
    put("disk.dsk", c.image);
    put("out.sav", "an older and unrelated sav file");
    expect_run(run(img2log_path(), {"disk.dsk", "out.sav"}), c.status,
               c.message.empty() ? "" : c.message + "\n");
    EXPECT_TRUE(get("out.sav") == c.sav) << get("out.sav").size() << " bytes";
    EXPECT_TRUE(get("disk.dsk") == c.image);
  }
}

TEST_F(Img2logTest, RecordKStandsAtByteKTimes516) {
  const Bytes image = image_of(1440);
  put("disk.dsk", image);
  expect_run(run(img2log_path(), {"disk.dsk", "new.sav"}), 0, "");
  const Bytes sav = get("new.sav");
  ASSERT_EQ(sav.size(), 743040U);
  for (const std::uint32_t k : {0U, 1U, 255U, 256U, 287U, 288U, 1439U}) {
    EXPECT_EQ(sav.substr(std::size_t{k} * 516, 4), record(k, "")) << k;
    const Bytes data = sav.substr(std::size_t{k} * 516 + 4, 512);
    EXPECT_TRUE(data == image.substr(std::size_t{k} * 512, 512)) << k;
  }
}

// A sav file that cannot be emptied cannot be written either: a memfd
// sealed against shrinking, named through /proc, refuses to be truncated.
TEST_F(Img2logTest, ASavFileThatCannotBeEmptiedIsAWriteError) {
#ifdef __linux__
  if (windows_programs()) GTEST_SKIP() << "memfd is Linux only";
  put("disk.dsk", image_of(1440));
  const int fd = ::memfd_create("sealed.sav", MFD_CLOEXEC | MFD_ALLOW_SEALING);
  ASSERT_GE(fd, 0) << "memfd_create";
  const std::string old = "an older sav file";
  ASSERT_EQ(::write(fd, old.data(), old.size()), static_cast<ssize_t>(old.size()));
  ASSERT_EQ(::fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK), 0);
  const std::string name = "/proc/" + std::to_string(::getpid()) + "/fd/" + std::to_string(fd);
  expect_run(run(img2log_path(), {"disk.dsk", name}), 1, WRITE_ERROR_LINE);
  EXPECT_EQ(read_bytes(name), old);
  (void)::close(fd);
#else
  GTEST_SKIP() << "memfd is Linux only";
#endif
}

// A sav file as long as a longer image, but another file, is replaced.
TEST_F(Img2logTest, ASavFileAsLongAsTheImageIsReplaced) {
  const Bytes image = image_of(2880);
  put("disk.dsk", image);
  put("out.sav", image_of(2880, 3));
  expect_run(run(img2log_path(), {"disk.dsk", "out.sav"}), 0, "");
  EXPECT_TRUE(get("out.sav") == captured_sav(image, 1440));
}

// A sav file longer than what was read of the image and starting with it
// may be that image under a name that hides it (a layer, a loop device, a
// pipe fed from it): it is left alone, whatever the image is read from.
TEST_F(Img2logTest, ALongerSavFileThatStartsWithTheImageIsLeftAlone) {
  const Bytes longer = image_of(2880);
  struct Case {
    std::string name;
    Bytes image;
    bool through_fifo;
  } const cases[] = {
      {"a copy of it", longer, false},
      {"its first 720 KB", longer.substr(0, 737280), false},
      {"it, through a FIFO", longer, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    put("out.sav", longer);
    if (!c.through_fifo) {
      put("disk.dsk", c.image);
      expect_run(run(img2log_path(), {"disk.dsk", "out.sav"}), 1, "");
    } else if (!windows_programs()) {
      auto feeder = FifoPeer::feeding(file("image.fifo"), c.image);
      const ProgramResult result = run(img2log_path(), {"image.fifo", "out.sav"});
      feeder.finish();
      expect_run(result, 1, "");
    }
    EXPECT_TRUE(get("out.sav") == longer);
  }
}

// Pipes can be neither truncated nor positioned; both ends work through them.
TEST_F(Img2logTest, FifosWorkAsImageAndAsSavFile) {
  if (windows_programs()) GTEST_SKIP() << "FIFOs are POSIX only";
  const Bytes image = image_of(1440);
  auto feeder = FifoPeer::feeding(file("image.fifo"), image);
  auto drainer = FifoPeer::draining(file("sav.fifo"));
  const ProgramResult result = run(img2log_path(), {"image.fifo", "sav.fifo"});
  feeder.finish();
  const Bytes sav = drainer.finish();
  expect_run(result, 0, "");
  EXPECT_TRUE(sav == captured_sav(image, 1440));
}

// A pipe reached through /dev/stdout and a character device cannot be
// truncated; as the output, neither is an error.
TEST_F(Img2logTest, APipeOrADeviceWorksAsTheSavFile) {
  if (windows_programs()) GTEST_SKIP() << "/dev/stdout and /dev/null are POSIX only";
  const Bytes image = image_of(1440);
  put("disk.dsk", image);
  expect_run(run(img2log_path(), {"disk.dsk", "/dev/null"}), 0, "");

  // bash runs directly; img2log, handed to it as "$@", through the runner.
  std::vector<std::string> shell = {
      "/bin/bash", "-c", "set -o pipefail; \"$@\" disk.dsk /dev/stdout | cat > piped.sav", "bash"};
  const auto img2log = program_command(img2log_path());
  shell.insert(shell.end(), img2log.begin(), img2log.end());
  expect_run(run_command(shell), 0, "");
  EXPECT_TRUE(get("piped.sav") == captured_sav(image, 1440));
}

// A sav file made by img2log rebuilds the image's first 720 KB in any
// image, and leaves every byte past them alone.
TEST_F(Img2logTest, RoundTripThroughBothPrograms) {
  const Bytes image = image_of(1440);
  put("disk.dsk", image);
  expect_run(run(img2log_path(), {"disk.dsk", "disk.sav"}), 0, "");
  struct Case {
    std::string name;
    Bytes target;
    Bytes after;
  } const cases[] = {
      {"zero-filled 720 KB", Bytes(737280, '\0'), image},
      {"longer image", image_of(2000, 5), image + image_of(2000, 5).substr(737280)},
      {"shorter image", Bytes(1000, 'z'), image},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    put("target.dsk", c.target);
    expect_run(run(log2img_path(), {"disk.sav", "target.dsk"}), 0, "");
    EXPECT_TRUE(get("target.dsk") == c.after);
  }
}

}  // namespace
}  // namespace savtools::testing

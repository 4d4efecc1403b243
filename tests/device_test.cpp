// Devices named twice: two nodes of one device, and a loop device and the
// file behind it, reach the same bytes, so they are one file too.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <vector>

#include "support/program_test.hpp"

namespace savtools::testing {
namespace {

namespace fs = std::filesystem;

// A loop device bound to a file, detached again at the end.
class LoopDevice {
 public:
  // Empty, with the reason in `why_not`, where the machine does not allow it.
  static std::optional<LoopDevice> attach(const fs::path& file, std::string& why_not) {
    if (::geteuid() != 0) {
      why_not = "loop devices need root";
      return std::nullopt;
    }
    RunOptions options;
    options.directory = file.parent_path();
    const RunResult result =
        run_command({"/bin/sh", "-c", "losetup --find --show \"$0\"", file.string()}, options);
    if (result.status != 0 || result.out.empty()) {
      why_not = "losetup cannot attach a loop device here: " + result.err;
      return std::nullopt;
    }
    return LoopDevice(result.out.substr(0, result.out.find('\n')));
  }

  LoopDevice(LoopDevice&& other) noexcept : path_(std::move(other.path_)) { other.path_.clear(); }
  LoopDevice& operator=(LoopDevice&&) = delete;
  LoopDevice(const LoopDevice&) = delete;
  LoopDevice& operator=(const LoopDevice&) = delete;
  ~LoopDevice() {
    if (path_.empty()) return;
    RunOptions options;
    options.directory = "/";
    (void)run_command({"/bin/sh", "-c", "losetup -d \"$0\"", path_}, options);
  }

  const std::string& path() const { return path_; }

 private:
  explicit LoopDevice(std::string path) : path_(std::move(path)) {}
  std::string path_;
};

// Another device node for the device that `device` names.
void make_node_like(const fs::path& node, const std::string& device) {
  struct stat status {};
  ASSERT_EQ(::stat(device.c_str(), &status), 0) << device;
  ASSERT_EQ(::mknod(node.c_str(), (status.st_mode & S_IFMT) | 0600, status.st_rdev), 0)
      << "mknod " << node;
}

using DeviceTest = ProgramTest;

struct NamedTwice {
  std::string program;
  std::string first, second;
};

TEST_F(DeviceTest, ALoopDeviceItsOtherNodesAndItsFileAreOneFile) {
  if (windows_programs()) GTEST_SKIP() << "loop devices are Linux only";
  const Bytes image = image_of(1440);
  put("backing.dsk", image);
  std::string why_not;
  const std::optional<LoopDevice> loop = LoopDevice::attach(file("backing.dsk"), why_not);
  if (!loop) GTEST_SKIP() << why_not;
  make_node_like(file("alias"), loop->path());

  // Every name is first shown to reach the device, so that a refusal
  // below cannot come from a name that simply fails to open.
  expect_run(run(img2log_path(), {"backing.dsk", "expected.sav"}), 0, "");
  for (const std::string& name : {loop->path(), std::string("alias")}) {
    SCOPED_TRACE(name + " reaches the device");
    expect_run(run(img2log_path(), {name, "copy.sav"}), 0, "");
    EXPECT_TRUE(get("copy.sav") == get("expected.sav"));
  }

  const NamedTwice cases[] = {
      {img2log_path(), loop->path(), "alias"},     {log2img_path(), loop->path(), "alias"},
      {log2img_path(), "alias", loop->path()},     {img2log_path(), loop->path(), "backing.dsk"},
      {img2log_path(), "backing.dsk", "alias"},    {log2img_path(), "backing.dsk", loop->path()},
      {log2img_path(), loop->path(), "backing.dsk"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.program + " " + c.first + " " + c.second);
    expect_run(run(c.program, {c.first, c.second}), 1, "");
    EXPECT_TRUE(get("backing.dsk") == image);
  }
}

TEST_F(DeviceTest, TwoNodesOfOneCharacterDeviceAreOneFile) {
  if (windows_programs()) GTEST_SKIP() << "device nodes are POSIX only";
  if (::geteuid() != 0) GTEST_SKIP() << "mknod needs root";
  make_node_like(file("zero"), "/dev/zero");
  expect_run(run(img2log_path(), {"zero", "zeros.sav"}), 0, "");
  EXPECT_EQ(get("zeros.sav").size(), 743040U);
  expect_run(run(img2log_path(), {"/dev/zero", "zero"}), 1, "");
  expect_run(run(log2img_path(), {"zero", "/dev/zero"}), 1, "");
}

}  // namespace
}  // namespace savtools::testing

// Devices named twice: two nodes of one device, a loop device and the file
// behind it, and block devices stacked on one file (loop devices on loop
// devices, partitions of loop devices) reach the same bytes, so they are
// one file too, and a stack deeper than is followed cannot be told from
// the file below it.  Where a layer hides it (overlayfs, FUSE), with or
// without a loop device on one side, no data that was not captured is
// lost, and no run goes on without end.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include "support/program_test.hpp"

namespace savtools::testing {
namespace {

namespace fs = std::filesystem;

using Command = std::vector<std::string>;

// Commands that undo what a test set up, run in reverse order when it
// ends, however it ends: the outer layers of a stack go first.
class Teardown {
 public:
  Teardown() = default;
  Teardown(const Teardown&) = delete;
  Teardown& operator=(const Teardown&) = delete;
  Teardown(Teardown&&) = delete;
  Teardown& operator=(Teardown&&) = delete;
  ~Teardown() {
    RunOptions options;
    options.directory = "/";
    for (auto undo = commands_.rbegin(); undo != commands_.rend(); ++undo) {
      // Deliberately unchecked: a layer that will not go does not change
      // the test's outcome, and the next undo still runs.
      (void)run_command(*undo, options);
    }
  }

  void add(Command undo) { commands_.push_back(std::move(undo)); }

 private:
  std::vector<Command> commands_;
};

// Runs a shell command with the operands as $0, $1...; its first line of
// output, or empty with the reason in `why_not`.
std::optional<std::string> shell(const std::string& script, const Command& operands,
                                 std::string& why_not) {
  Command command = {"/bin/sh", "-c", script};
  command.insert(command.end(), operands.begin(), operands.end());
  RunOptions options;
  options.directory = "/";
  const ProgramResult result = run_command(command, options);
  if (result.status != 0) {
    why_not = script + ": " + result.err;
    return std::nullopt;
  }
  return result.out.substr(0, result.out.find('\n'));
}

// A loop device bound to `file` (a file or another block device), detached
// at the end.  Empty, with the reason, where the machine does not allow it.
// A read-only one opens its file only for reading, so that overlayfs does
// not copy the file up.
std::optional<std::string> attach_loop(const std::string& file, Teardown& teardown,
                                       std::string& why_not, bool read_only = false) {
  if (::geteuid() != 0) {
    why_not = "loop devices need root";
    return std::nullopt;
  }
  const std::string attach = read_only ? "losetup --find --show --read-only \"$0\""
                                       : "losetup --find --show \"$0\"";
  std::optional<std::string> loop = shell(attach, {file}, why_not);
  if (loop) teardown.add({"/bin/sh", "-c", "losetup -d \"$0\"", *loop});
  return loop;
}

// The partitions of a loop device made known to the kernel, and removed
// at the end, before the loop device is detached.
bool add_partitions(const std::string& loop, Teardown& teardown, std::string& why_not) {
  if (!shell("partx --add \"$0\"", {loop}, why_not)) return false;
  teardown.add({"/bin/sh", "-c", "partx --delete \"$0\"", loop});
  return true;
}

// Another device node for the device that `device` names.
void make_node_like(const fs::path& node, const std::string& device) {
  struct stat status {};
  ASSERT_EQ(::stat(device.c_str(), &status), 0) << device;
  ASSERT_EQ(::mknod(node.c_str(), (status.st_mode & S_IFMT) | 0600, status.st_rdev), 0)
      << "mknod " << node;
}

constexpr std::size_t IMAGE_BYTES = 737280;

// Data that both programs would visibly change if they took it from one
// name and wrote it through another: a 720 KB image that is also a sav
// file of 1428 records for sectors 0 to 1427, each written where it does
// not stand yet, then a record for sector 0 cut short.
Bytes image_and_sav() {
  Bytes bytes = captured_sav(image_of(1428), 1428);
  bytes.resize(IMAGE_BYTES, '\0');
  return bytes;
}

// Compared by size first: a program that wrote far past the end must
// not make the test read it all.
void expect_unchanged(const fs::path& path, const Bytes& before) {
  const auto size = fs::file_size(path);
  EXPECT_EQ(size, before.size()) << path << " changed its size";
  if (size == before.size()) {
    EXPECT_TRUE(read_bytes(path) == before) << path << " changed";
  }
}

// A disk with an MBR whose one partition starts at sector 2048 and is
// 2048 sectors long, holding `data`.
constexpr std::size_t PARTITION_START = std::size_t{2048} * 512;
Bytes disk_with_partition(const Bytes& data) {
  Bytes disk(2 * PARTITION_START, '\0');
  const unsigned char entry[16] = {0, 0, 0, 0, 0x83, 0, 0, 0, 0, 8, 0, 0, 0, 8, 0, 0};
  disk.replace(446, sizeof entry, reinterpret_cast<const char*>(entry), sizeof entry);
  disk[510] = '\x55';
  disk[511] = '\xaa';
  disk.replace(PARTITION_START, data.size(), data);
  return disk;
}

class DeviceTest : public ProgramTest {
 protected:
  // Where a test cannot run, it skips saying why.
  bool can_stack_devices(std::string& why_not) const {
    if (windows_programs()) {
      why_not = "loop devices are Linux only";
      return false;
    }
    if (::geteuid() != 0) {
      why_not = "loop devices need root";
      return false;
    }
    if (shell("command -v losetup && command -v partx", {}, why_not)) return true;
    why_not = "losetup and partx (util-linux) are not installed";
    return false;
  }
};

TEST_F(DeviceTest, ALoopDeviceItsOtherNodesAndItsFileAreOneFile) {
  if (windows_programs()) GTEST_SKIP() << "loop devices are Linux only";
  const Bytes image = image_of(1440);
  put("backing.dsk", image);
  std::string why_not;
  Teardown teardown;
  const std::optional<std::string> loop = attach_loop(file("backing.dsk"), teardown, why_not);
  if (!loop) GTEST_SKIP() << why_not;
  make_node_like(file("alias"), *loop);

  // Every name is first shown to reach the device, so that a refusal
  // below cannot come from a name that simply fails to open.
  expect_run(run(img2log_path(), {"backing.dsk", "expected.sav"}), 0, "");
  for (const std::string& name : {*loop, std::string("alias")}) {
    SCOPED_TRACE(name + " reaches the device");
    expect_run(run(img2log_path(), {name, "copy.sav"}), 0, "");
    EXPECT_TRUE(get("copy.sav") == get("expected.sav"));
  }

  struct NamedTwice {
    std::string program;
    std::string first, second;
  } const cases[] = {
      {img2log_path(), *loop, "alias"},     {log2img_path(), *loop, "alias"},
      {log2img_path(), "alias", *loop},     {img2log_path(), *loop, "backing.dsk"},
      {img2log_path(), "backing.dsk", "alias"},    {log2img_path(), "backing.dsk", *loop},
      {log2img_path(), *loop, "backing.dsk"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.program + " " + c.first + " " + c.second);
    expect_run(run(c.program, {c.first, c.second}), 1, "");
    EXPECT_TRUE(get("backing.dsk") == image);
  }
}

// Two names for one backing file, through a stack of block devices, with
// where each name's data starts in that file.
struct StackedNames {
  std::string first;
  std::size_t first_offset = 0;
  std::string second;
  std::size_t second_offset = 0;
};

// Each builds its stack on the file `backing` of the scratch directory,
// or gives the reason it cannot.
using StackBuilder = std::optional<StackedNames> (*)(const fs::path& backing, Teardown&,
                                                     std::string& why_not);

std::optional<StackedNames> two_loops_on_one_file(const fs::path& backing, Teardown& teardown,
                                                  std::string& why_not) {
  const auto a = attach_loop(backing, teardown, why_not);
  const auto b = a ? attach_loop(backing, teardown, why_not) : std::nullopt;
  if (!b) return std::nullopt;
  return StackedNames{*a, 0, *b, 0};
}

std::optional<StackedNames> a_loop_on_a_loop(const fs::path& backing, Teardown& teardown,
                                             std::string& why_not) {
  const auto a = attach_loop(backing, teardown, why_not);
  const auto b = a ? attach_loop(*a, teardown, why_not) : std::nullopt;
  if (!b) return std::nullopt;
  return StackedNames{*b, 0, backing, 0};
}

// The inner loop device by a node of its own, which no name of it spells.
std::optional<StackedNames> a_loop_on_a_node_of_a_loop(const fs::path& backing,
                                                       Teardown& teardown, std::string& why_not) {
  const auto a = attach_loop(backing, teardown, why_not);
  const auto b = a ? attach_loop(*a, teardown, why_not) : std::nullopt;
  if (!b) return std::nullopt;
  const fs::path node = backing.parent_path() / "inner-node";
  fs::remove(node);
  make_node_like(node, *a);
  return StackedNames{*b, 0, node, 0};
}

// A hard link of `backing` beside it, made afresh.
fs::path linked(const fs::path& backing, const fs::path& link) {
  fs::create_directories(link.parent_path());
  fs::remove(link);
  fs::create_hard_link(backing, link);
  return link;
}

// The inner loop device's file by a link that is gone by the time the
// programs run: the kernel then names it nowhere, but the device itself
// still tells which file it is.
std::optional<StackedNames> a_loop_on_a_loop_on_a_removed_name(const fs::path& backing,
                                                               Teardown& teardown,
                                                               std::string& why_not) {
  const fs::path link = linked(backing, backing.parent_path() / "removed.dsk");
  const auto a = attach_loop(link, teardown, why_not);
  const auto b = a ? attach_loop(*a, teardown, why_not) : std::nullopt;
  fs::remove(link);
  if (!b) return std::nullopt;
  return StackedNames{*b, 0, backing, 0};
}

// The same, with the name hidden under a mount on its folder.
std::optional<StackedNames> a_loop_on_a_loop_on_a_covered_name(const fs::path& backing,
                                                               Teardown& teardown,
                                                               std::string& why_not) {
  const fs::path folder = backing.parent_path() / "covered";
  const fs::path link = linked(backing, folder / "d.dsk");
  const auto a = attach_loop(link, teardown, why_not);
  const auto b = a ? attach_loop(*a, teardown, why_not) : std::nullopt;
  if (!b || !shell("mount -t tmpfs tmpfs \"$0\"", {folder.string()}, why_not)) return std::nullopt;
  teardown.add({"/bin/sh", "-c", "umount \"$0\"", folder.string()});
  return StackedNames{*b, 0, backing, 0};
}

std::optional<StackedNames> a_partition_of_a_loop(const fs::path& backing, Teardown& teardown,
                                                  std::string& why_not) {
  write_bytes(backing, disk_with_partition(read_bytes(backing)));
  const auto loop = attach_loop(backing, teardown, why_not);
  if (!loop || !add_partitions(*loop, teardown, why_not)) return std::nullopt;
  return StackedNames{*loop + "p1", PARTITION_START, backing, 0};
}

TEST_F(DeviceTest, BlockDevicesStackedOnOneFileAreOneFile) {
  std::string why_not;
  if (!can_stack_devices(why_not)) GTEST_SKIP() << why_not;
  struct Stack {
    std::string name;
    StackBuilder build;
  } const stacks[] = {
      {"two loop devices on one file", two_loops_on_one_file},
      {"a loop device on a loop device", a_loop_on_a_loop},
      {"the same, through another node of the inner device", a_loop_on_a_node_of_a_loop},
      {"a partition of a loop device", a_partition_of_a_loop},
      {"a loop device on one whose file has lost its name", a_loop_on_a_loop_on_a_removed_name},
      {"a loop device on one whose file's name is covered", a_loop_on_a_loop_on_a_covered_name},
  };
  const Bytes data = image_and_sav();
  for (const auto& stack : stacks) {
    for (const std::string& program : {img2log_path(), log2img_path()}) {
      for (const bool swapped : {false, true}) {
        SCOPED_TRACE(stack.name + ": " + fs::path(program).filename().string() +
                     (swapped ? ", names swapped" : ""));
        put("backing.dsk", data);
        Teardown teardown;
        const std::optional<StackedNames> names =
            stack.build(file("backing.dsk"), teardown, why_not);
        if (!names) GTEST_SKIP() << stack.name << ": " << why_not;
        const Bytes before = get("backing.dsk");

        // Both names reach the data, so a refusal cannot come from a name
        // that fails to open or reads something else.
        for (const auto& [name, offset] :
             {std::pair{names->first, names->first_offset},
              std::pair{names->second, names->second_offset}}) {
          SCOPED_TRACE(name + " reaches the data");
          expect_run(run(img2log_path(), {name, "copy.sav"}), 0, "");
          EXPECT_TRUE(get("copy.sav") == captured_sav(before.substr(offset, IMAGE_BYTES), 1440));
        }

        const auto& [first, second] = swapped ? std::pair{names->second, names->first}
                                              : std::pair{names->first, names->second};
        expect_run(run(program, {first, second}), 1, "");
        expect_unchanged(file("backing.dsk"), before);
      }
    }
  }
}

// `depth` loop devices, each on the one before, the first on `file`;
// the top one's name.
std::optional<std::string> stack_loops(const fs::path& file, std::size_t depth,
                                       Teardown& teardown, std::string& why_not) {
  std::optional<std::string> top = file.string();
  for (std::size_t level = 0; top && level < depth; ++level) {
    top = attach_loop(*top, teardown, why_not);
  }
  return top;
}

// Loop devices stacked deeper than they are followed: below the last one
// followed may lie any file or block device, so the top cannot be told
// from the file at the bottom, which is left alone whatever it holds.  A
// pipe cannot lie there, and a capture into one goes ahead.
TEST_F(DeviceTest, AStackDeeperThanIsFollowedCannotBeToldFromTheFileBelow) {
  std::string why_not;
  if (!can_stack_devices(why_not)) GTEST_SKIP() << why_not;
  struct Data {
    std::string name;
    Bytes bytes;
  } const data[] = {{"720 KB that are also a sav file", image_and_sav()},
                    {"a 1.44 MB image", image_of(2880)}};
  for (const std::size_t depth : {9U, 10U}) {
    for (const auto& [name, bytes] : data) {
      SCOPED_TRACE(std::to_string(depth) + " loop devices on " + name);
      put("backing.dsk", bytes);
      Teardown teardown;
      const std::optional<std::string> top =
          stack_loops(file("backing.dsk"), depth, teardown, why_not);
      if (!top) GTEST_SKIP() << why_not;

      // bash runs directly; img2log, handed to it as "$@", through the runner.
      Command piped = {"/bin/bash", "-c",
                       "set -o pipefail; \"$@\" /dev/stdout | cat > piped.sav", "bash"};
      const Command img2log = program_command(img2log_path());
      piped.insert(piped.end(), img2log.begin(), img2log.end());
      piped.push_back(*top);
      expect_run(run_command(piped), 0, "");
      EXPECT_TRUE(get("piped.sav") == captured_sav(bytes.substr(0, IMAGE_BYTES), 1440))
          << "the top of the stack does not reach the data";

      for (const std::string& program : {img2log_path(), log2img_path()}) {
        for (const bool swapped : {false, true}) {
          SCOPED_TRACE(fs::path(program).filename().string() + (swapped ? ", names swapped" : ""));
          const std::string first = swapped ? "backing.dsk" : *top;
          const std::string second = swapped ? *top : "backing.dsk";
          expect_run(run(program, {first, second}), 1, "");
          expect_unchanged(file("backing.dsk"), bytes);
        }
      }
    }
  }
}

// A capture onto a block device goes ahead where the device does not start
// with the image, even when it is longer than the image's 720 KB.
TEST_F(DeviceTest, ACaptureOntoABlockDeviceIsWritten) {
  std::string why_not;
  if (!can_stack_devices(why_not)) GTEST_SKIP() << why_not;
  const Bytes image = image_of(2880);
  put("disk.dsk", image);
  const Bytes older = captured_sav(image_of(1440, 7), 1440);
  put("device.img", older + Bytes(image.size() - older.size(), '\0'));
  Teardown teardown;
  const std::optional<std::string> loop = attach_loop(file("device.img"), teardown, why_not);
  if (!loop) GTEST_SKIP() << why_not;
  expect_run(run(img2log_path(), {"disk.dsk", *loop}), 0, "");
  const Bytes after = read_bytes_at(file("device.img"), 0, image.size());
  EXPECT_TRUE(after.substr(0, older.size()) == captured_sav(image, 1440));
  EXPECT_TRUE(after.substr(older.size()) == Bytes(image.size() - older.size(), '\0'));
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

// overlayfs and FUSE give their files identities of their own, so no
// comparison can tell that merged/d.dsk is lower/d.dsk.  Each layer is
// mounted over the scratch folder's `lower` as `merged`, or gives the
// reason it cannot be.
using LayerMount = bool (*)(const fs::path& dir, Teardown&, std::string& why_not);

bool mount_overlayfs(const fs::path& dir, Teardown& teardown, std::string& why_not) {
  if (::geteuid() != 0) {
    why_not = "mounting overlayfs needs root";
    return false;
  }
  for (const char* folder : {"upper", "work", "merged"}) fs::create_directories(dir / folder);
  if (!shell("mount -t overlay overlay -o \"lowerdir=$0/lower,upperdir=$0/upper,workdir=$0/work\" "
             "\"$0/merged\"",
             {dir.string()}, why_not)) {
    why_not = "cannot mount overlayfs here: " + why_not;
    return false;
  }
  teardown.add({"/bin/sh", "-c", "umount \"$0\"", (dir / "merged").string()});
  return true;
}

bool mount_bindfs(const fs::path& dir, Teardown& teardown, std::string& why_not) {
  if (::geteuid() != 0) {
    why_not = "mounting a FUSE file system here needs root";
    return false;
  }
  if (!shell("command -v bindfs", {}, why_not)) {
    why_not = "bindfs (a FUSE file system) is not installed";
    return false;
  }
  fs::create_directories(dir / "merged");
  if (!shell("bindfs \"$0/lower\" \"$0/merged\"", {dir.string()}, why_not)) {
    why_not = "cannot mount a FUSE file system here: " + why_not;
    return false;
  }
  teardown.add({"/bin/sh", "-c", "umount \"$0\"", (dir / "merged").string()});
  return true;
}

struct Layer {
  std::string name;
  LayerMount mount;
};
const Layer LAYERS[] = {{"overlayfs", mount_overlayfs}, {"bindfs (FUSE)", mount_bindfs}};

// An image of 720 KB survives in the sav file written over it, which
// rebuilds it.  A longer one cannot: img2log sees that the sav file is as
// long as the image and starts with the bytes it read, and leaves it.
TEST_F(DeviceTest, AnImageNamedTwiceThroughALayerIsNeverLostUncaptured) {
  if (windows_programs()) GTEST_SKIP() << "overlayfs and FUSE are Linux only";
  for (const Layer& layer : LAYERS) {
    for (const std::uint32_t sectors : {1440U, 2880U}) {
      SCOPED_TRACE(layer.name + ", " + std::to_string(sectors) + " sectors");
      fs::create_directories(file("lower"));
      const Bytes image = image_of(sectors);
      put("lower/d.dsk", image);
      std::string why_not;
      Teardown teardown;
      if (!layer.mount(dir.path(), teardown, why_not)) GTEST_SKIP() << why_not;
      if (sectors == 1440) {
        expect_run(run(img2log_path(), {"merged/d.dsk", "lower/d.dsk"}), 0, "");
        EXPECT_TRUE(get("lower/d.dsk") == captured_sav(image, 1440));
        put("rebuilt.dsk", Bytes(IMAGE_BYTES, '\0'));
        expect_run(run(log2img_path(), {"lower/d.dsk", "rebuilt.dsk"}), 0, "");
        EXPECT_TRUE(get("rebuilt.dsk") == image) << "the image did not survive in the sav file";
      } else {
        expect_run(run(img2log_path(), {"merged/d.dsk", "lower/d.dsk"}), 1, "");
        expect_unchanged(file("lower/d.dsk"), image);
      }
    }
  }
}

// A loop device on the layer's name of an image and the file itself by
// its own name, or the layer's name and a loop device on the file: the
// device names the layer's file, or the layer hides the file that the
// device names.  A longer image is still left alone, since img2log sees
// that the sav file, a file or a device, is longer than what it read and
// starts with it.
TEST_F(DeviceTest, ALongerImageNamedThroughALoopDeviceAndALayerIsLeftAlone) {
  std::string why_not;
  if (!can_stack_devices(why_not)) GTEST_SKIP() << why_not;
  int run_number = 0;
  // A 1.44 MB image, longer than what is read; and a 720 KB one, which a
  // loop device holds just as long, where the records would not fit.
  for (const std::uint32_t sectors : {2880U, 1440U}) {
    const Bytes image = image_of(sectors);
    for (const Layer& layer : LAYERS) {
      for (const bool loop_on_layer : {true, false}) {
        SCOPED_TRACE(std::to_string(sectors) + " sectors, " + layer.name +
                     (loop_on_layer ? ", the loop device on the layer's name"
                                    : ", the loop device on the file"));
        // A folder of its own each time, so that nothing of an earlier
        // mount shows through this one.
        const fs::path where = file("run" + std::to_string(++run_number));
        fs::create_directories(where / "lower");
        write_bytes(where / "lower/d.dsk", image);
        Teardown teardown;
        if (!layer.mount(where, teardown, why_not)) GTEST_SKIP() << why_not;
        const std::optional<std::string> loop =
            attach_loop(where / (loop_on_layer ? "merged/d.dsk" : "lower/d.dsk"), teardown,
                        why_not, loop_on_layer);
        if (!loop) GTEST_SKIP() << why_not;

        expect_run(run(img2log_path(), {*loop, "copy.sav"}), 0, "");
        EXPECT_TRUE(get("copy.sav") == captured_sav(image, 1440))
            << "the loop device does not reach the image";

        const std::string merged = (where / "merged/d.dsk").string();
        const std::string lower = (where / "lower/d.dsk").string();
        // A regular file as long as the image becomes the sav file that
        // holds all of it, as a 720 KB image named twice through a layer
        // does; anything longer, and any device, is left alone.
        const bool becomes_sav = sectors == 1440 && loop_on_layer;
        expect_run(run(img2log_path(), loop_on_layer ? std::vector{*loop, lower}
                                                     : std::vector{merged, *loop}),
                   becomes_sav ? 0 : 1, "");
        if (becomes_sav) {
          EXPECT_TRUE(read_bytes(where / "lower/d.dsk") == captured_sav(image, 1440));
        } else {
          expect_unchanged(where / "lower/d.dsk", image);
        }
      }
    }
  }
}

// Named twice through a layer, a sav file is also the image it is applied
// to: a record for a far sector lengthens it, and a reader that went on
// to its new end would read zeros for hours.  Only the records it held
// when log2img opened it are read.
TEST_F(DeviceTest, ASavFileNamedTwiceThroughALayerEndsWhereItEndedWhenOpened) {
  if (windows_programs()) GTEST_SKIP() << "overlayfs and FUSE are Linux only";
  constexpr std::uint32_t FAR_SECTOR = 1U << 27;  // 64 GiB in, where a sparse file allows it
  Bytes sav = record(FAR_SECTOR, sector_of(7));
  for (std::uint32_t s = 1; s < 300; ++s) sav += record(s, sector_of(s));
  for (const Layer& layer : LAYERS) {
    SCOPED_TRACE(layer.name);
    fs::create_directories(file("lower"));
    put("lower/x.sav", sav);
    std::string why_not;
    Teardown teardown;
    if (!layer.mount(dir.path(), teardown, why_not)) GTEST_SKIP() << why_not;
    RunOptions bounded;
    bounded.time_limit = std::chrono::seconds(60);
    expect_run(run(log2img_path(), {"merged/x.sav", "lower/x.sav"}, bounded), 0, "");
    const fs::path both = file("lower/x.sav");
    const std::uint64_t far = std::uint64_t{FAR_SECTOR} * 512;
    EXPECT_EQ(fs::file_size(both), far + 512);
    EXPECT_TRUE(read_bytes_at(both, far, 512) == sector_of(7));
    EXPECT_TRUE(read_bytes_at(both, std::uint64_t{299} * 512, 512) == sector_of(299));
  }
}

}  // namespace
}  // namespace savtools::testing

// Whether two names, or two open files, are one file, on POSIX systems.
//
// Compared are the files themselves (device and inode, so every spelling
// and link of a file counts) and device nodes by their device number.  On
// Linux a block device also counts as what it stores on, level by level as
// far as the kernel tells it: a partition as its whole disk, a loop device
// as its backing file, and that file's own device when it is a block
// device in turn.  Each loop device is asked itself, on a descriptor, which
// file it stores on (device and inode, as losetup compares them), so a file
// whose name was removed or is covered by a mount is still found; names
// that sysfs gives for backing files are never looked up.  Any one file or
// device that both chains reach makes them one.  Where a level cannot be
// told the chain ends there.  A chain deeper than it is followed is cut
// short, and cannot be told apart from a regular file or a block device,
// which may lie below the cut: such a pair counts as one file.  A layer
// that gives its files identities of its own (overlayfs, FUSE, a network
// file system) hides that two names are one file: nothing here can see
// through it.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#ifdef __linux__
#include <linux/loop.h>
#include <linux/major.h>
#include <sys/ioctl.h>
#include <sys/sysmacros.h>
#endif

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>
#include <string_view>

#include "posix_calls.hpp"
#include "savtools/file_io.hpp"

namespace savtools {

namespace {

// Device nodes are the same device when they carry the same device number,
// wherever they stand.
bool same_identity(const struct stat& a, const struct stat& b) {
  const bool both_block = S_ISBLK(a.st_mode) && S_ISBLK(b.st_mode);
  const bool both_char = S_ISCHR(a.st_mode) && S_ISCHR(b.st_mode);
  if ((both_block || both_char) && a.st_rdev == b.st_rdev) return true;
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

struct FileId {
  std::uint64_t device;
  std::uint64_t inode;
  friend bool operator==(const FileId&, const FileId&) = default;
};

FileId id_of(const struct stat& status) {
  return {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
}

// How many block devices deep a name is followed.  Loop devices stack
// without a limit of their own; real stacks are a few levels deep.
constexpr std::size_t MAX_DEVICES = 8;

// What a name stores on, level by level: the file itself, then for a
// block device each device it reaches and the files that join them.
// `cut_short` when a device was left below the last one followed.
struct Chain {
  std::array<FileId, MAX_DEVICES + 1> files{};
  std::size_t file_count = 0;
  std::array<dev_t, MAX_DEVICES> devices{};
  std::size_t device_count = 0;
  bool cut_short = false;

  // Each device adds at most one file, and chain_of stops at MAX_DEVICES.
  void add(FileId file) { files[file_count++] = file; }
  void add(dev_t device) { devices[device_count++] = device; }
  [[nodiscard]] bool meets(const Chain& other) const {
    const auto own_files = std::span(files).first(file_count);
    const auto own_devices = std::span(devices).first(device_count);
    return std::ranges::any_of(std::span(other.files).first(other.file_count),
                               [&](FileId f) { return std::ranges::count(own_files, f) > 0; }) ||
           std::ranges::any_of(std::span(other.devices).first(other.device_count),
                               [&](dev_t d) { return std::ranges::count(own_devices, d) > 0; });
  }
};

#ifdef __linux__
// The kernel describes each block device in sysfs, under its number.
// These lookups read the system's description of a device, never an
// operand, so they go straight to the system: a failure only ends the
// chain where it stands.
// A sysfs path, or the one line of a sysfs entry: a string in a fixed
// buffer, so that following a device allocates nothing.
struct SysfsText {
  std::array<char, 4097> chars{};  // a path at most: sysfs gives one page
  std::size_t length = 0;
  [[nodiscard]] const char* c_str() const { return chars.data(); }
  [[nodiscard]] std::string_view view() const { return {chars.data(), length}; }
};

SysfsText sysfs_path(dev_t device, const char* entry) {
  SysfsText path;
  const int written = std::snprintf(path.chars.data(), path.chars.size(), "/sys/dev/block/%u:%u/%s",
                                    static_cast<unsigned int>(major(device)),
                                    static_cast<unsigned int>(minor(device)), entry);
  // Far shorter than the buffer; a failure leaves an empty path, which
  // names nothing.
  if (written > 0) path.length = static_cast<std::size_t>(written);
  return path;
}

// A one-line sysfs entry, without its line end.
std::optional<SysfsText> read_sysfs(const SysfsText& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  SysfsText text;
  const ssize_t got = ::read(fd, text.chars.data(), text.chars.size() - 1);
  // Deliberately unchecked: nothing was written through it.
  (void)::close(fd);
  if (got <= 0 || text.chars[static_cast<std::size_t>(got) - 1] != '\n') return std::nullopt;
  text.length = static_cast<std::size_t>(got) - 1;
  text.chars[text.length] = '\0';
  return text;
}

// "MAJOR:MINOR", as sysfs writes a device number.
std::optional<dev_t> parse_device(std::string_view text) {
  unsigned int major_number = 0;
  unsigned int minor_number = 0;
  const char* const end = text.data() + text.size();
  const auto [colon, major_error] = std::from_chars(text.data(), end, major_number);
  if (major_error != std::errc{} || colon == end || *colon != ':') return std::nullopt;
  const auto [rest, minor_error] = std::from_chars(colon + 1, end, minor_number);
  if (minor_error != std::errc{} || rest != end) return std::nullopt;
  return makedev(major_number, minor_number);
}

// A partition's folder holds a `partition` entry and stands in its disk's.
std::optional<dev_t> whole_disk_of(dev_t device) {
  if (::access(sysfs_path(device, "partition").c_str(), F_OK) != 0) return std::nullopt;
  const std::optional<SysfsText> disk = read_sysfs(sysfs_path(device, "../dev"));
  return disk ? parse_device(disk->view()) : std::nullopt;
}

// The node the kernel makes for a device, /dev/NAME, where NAME is its
// folder's name in sysfs ("!" standing for "/").  Opened read only and
// without waiting, only to ask the device, and only if it is the device.
int open_kernel_node(dev_t device) {
  SysfsText link = sysfs_path(device, "");
  link.chars[--link.length] = '\0';  // the folder's own link, not what it holds
  std::array<char, 4097> target{};
  const ssize_t length = ::readlink(link.c_str(), target.data(), target.size() - 1);
  if (length <= 0) return -1;
  std::string_view name(target.data(), static_cast<std::size_t>(length));
  name.remove_prefix(name.find_last_of('/') + 1);  // npos + 1 keeps it whole
  SysfsText node;
  const int written = std::snprintf(node.chars.data(), node.chars.size(), "/dev/%.*s",
                                    static_cast<int>(name.size()), name.data());
  if (written <= 0) return -1;
  std::ranges::replace(node.chars, '!', '/');
  const int fd = ::open(node.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat status {};
  if (::fstat(fd, &status) == 0 && S_ISBLK(status.st_mode) && status.st_rdev == device) return fd;
  (void)::close(fd);  // deliberately unchecked: nothing was written through it
  return -1;
}

struct Backing {
  FileId file;
  dev_t device;  // the file's own device number when it is a block device, else 0
};

// The file a loop device stores on, as the device tells it on `fd`.
std::optional<Backing> loop_backing(int fd) {
  loop_info64 info{};
  if (::ioctl(fd, LOOP_GET_STATUS64, &info) != 0) return std::nullopt;
  return Backing{{info.lo_device, info.lo_inode}, static_cast<dev_t>(info.lo_rdevice)};
}

// The device that `device` stores on, where the kernel tells it: a
// partition's whole disk, or a loop device's backing file (which joins
// the chain) when that is a block device too.  `fd` is a descriptor of
// `device` when the caller has one, else -1.
std::optional<dev_t> lower_device(Chain& chain, dev_t device, int fd) {
  if (const std::optional<dev_t> disk = whole_disk_of(device)) return disk;
  if (major(device) != LOOP_MAJOR) return std::nullopt;
  const int asked = fd >= 0 ? fd : open_kernel_node(device);
  if (asked < 0) return std::nullopt;
  const std::optional<Backing> backing = loop_backing(asked);
  if (asked != fd) (void)::close(asked);  // deliberately unchecked: only asked
  if (!backing) return std::nullopt;
  chain.add(backing->file);
  if (backing->device == 0) return std::nullopt;
  return backing->device;
}
#else
std::optional<dev_t> lower_device(Chain&, dev_t, int) { return std::nullopt; }
#endif

// `fd` is the name's open descriptor, or -1 when only its name was looked
// up; it belongs to the named device alone, not to those below it.
Chain chain_of(const struct stat& status, int fd) {
  Chain chain;
  chain.add(id_of(status));
  if (!S_ISBLK(status.st_mode)) return chain;
  std::optional<dev_t> device = status.st_rdev;
  while (device && chain.device_count < MAX_DEVICES) {
    chain.add(*device);
    device = lower_device(chain, *device, fd);
    fd = -1;
  }
  chain.cut_short = device.has_value();
  return chain;
}

// What a loop device can store on, and so what may lie below a chain cut
// short: a FIFO, a character device or a folder never does.
bool may_lie_below(const struct stat& status) {
  return S_ISREG(status.st_mode) || S_ISBLK(status.st_mode);
}

// Only block devices are followed down, so any other pair costs what
// comparing two stats costs.
bool one_file(const struct stat& a, int fd_a, const struct stat& b, int fd_b) {
  if (same_identity(a, b)) return true;
  if (!S_ISBLK(a.st_mode) && !S_ISBLK(b.st_mode)) return false;
  const Chain first = chain_of(a, fd_a);
  const Chain second = chain_of(b, fd_b);
  return first.meets(second) || (first.cut_short && may_lie_below(b)) ||
         (second.cut_short && may_lie_below(a));
}

}  // namespace

bool one_file(const char* first_path, const char* second_path) {
  struct stat first {};
  struct stat second {};
  // A name that cannot be looked up is left to the open, which fails or
  // is followed by the comparison of the opened files.
  if (sys::stat(first_path, &first) != 0 || sys::stat(second_path, &second) != 0) return false;
  return one_file(first, -1, second, -1);
}

bool one_file(File a, File b) {
  struct stat first {};
  struct stat second {};
  if (sys::fstat(a.handle, &first) != 0 || sys::fstat(b.handle, &second) != 0) return true;
  return one_file(first, a.handle, second, b.handle);
}

}  // namespace savtools

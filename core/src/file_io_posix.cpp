#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#ifdef __linux__
#include <linux/loop.h>
#include <linux/major.h>
#include <sys/ioctl.h>
#include <sys/sysmacros.h>
#endif

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <optional>
#include <span>
#include <string_view>

#include "error_line.hpp"
#include "posix_calls.hpp"
#include "savtools/file_io.hpp"

namespace savtools {

static_assert(sizeof(off_t) >= sizeof(std::int64_t),
              "positions past 2 GiB need a 64-bit off_t");

namespace {

int open_flags(OpenMode mode) {
  switch (mode) {
    case OpenMode::read:
      return O_RDONLY;
    case OpenMode::update:
      return O_RDWR;
    case OpenMode::write:
      return O_WRONLY | O_CREAT;
  }
  return O_RDONLY;
}

// An interrupted transfer is simply made again; any other error is a
// failure.  (A write that moves nothing for a non-empty request cannot
// make progress either: the loops below treat it as a failure, so they
// always end.)
bool transfer_failed(ssize_t moved) { return moved < 0 && errno != EINTR; }

// Two names of one device reach the same bytes: device nodes are the same
// device when they carry the same device number, wherever they stand.
bool same_file(const struct stat& a, const struct stat& b) {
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
struct Chain {
  std::array<FileId, MAX_DEVICES + 1> files{};
  std::size_t file_count = 0;
  std::array<dev_t, MAX_DEVICES> devices{};
  std::size_t device_count = 0;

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

struct Backing {
  FileId file;
  std::optional<dev_t> device;  // when the file is a block device itself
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

// The backing file as sysfs names it, looked up by that name.  The name
// follows renames; a file deleted since is named with a mark, and is not
// looked up.
std::optional<struct stat> backing_by_name(dev_t device) {
  const std::optional<SysfsText> path = read_sysfs(sysfs_path(device, "loop/backing_file"));
  if (!path || path->view().ends_with(" (deleted)")) return std::nullopt;
  struct stat status {};
  if (::stat(path->c_str(), &status) != 0) return std::nullopt;
  return status;
}

// The backing file as the loop device itself tells it, exactly (its device
// and inode, as losetup compares them): only through an open descriptor.
std::optional<FileId> backing_by_descriptor(dev_t device, int fd) {
  if (fd < 0 || major(device) != LOOP_MAJOR) return std::nullopt;
  loop_info64 info{};
  if (::ioctl(fd, LOOP_GET_STATUS64, &info) != 0) return std::nullopt;
  return FileId{info.lo_device, info.lo_inode};
}

// The file a loop device stores on.  A name that leads elsewhere than the
// descriptor says is not followed: the descriptor's file stands alone.
std::optional<Backing> loop_backing(dev_t device, int fd) {
  const std::optional<FileId> told = backing_by_descriptor(device, fd);
  const std::optional<struct stat> named = backing_by_name(device);
  if (named && (!told || *told == id_of(*named))) {
    if (S_ISBLK(named->st_mode)) return Backing{id_of(*named), named->st_rdev};
    return Backing{id_of(*named), std::nullopt};
  }
  if (told) return Backing{*told, std::nullopt};
  return std::nullopt;
}
#else
std::optional<dev_t> whole_disk_of(dev_t) { return std::nullopt; }
std::optional<Backing> loop_backing(dev_t, int) { return std::nullopt; }
#endif

// The device that `device` stores on, where the kernel tells it: a
// partition's whole disk, or a loop device's backing file (which joins
// the chain) when that is a block device too.
std::optional<dev_t> lower_device(Chain& chain, dev_t device, int fd) {
  if (const std::optional<dev_t> disk = whole_disk_of(device)) return disk;
  const std::optional<Backing> backing = loop_backing(device, fd);
  if (!backing) return std::nullopt;
  chain.add(backing->file);
  return backing->device;
}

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
  return chain;
}

// Only block devices are followed down, so any other pair costs what
// comparing two stats costs.
bool one_file(const struct stat& a, int fd_a, const struct stat& b, int fd_b) {
  if (same_file(a, b)) return true;
  if (!S_ISBLK(a.st_mode) && !S_ISBLK(b.st_mode)) return false;
  return chain_of(a, fd_a).meets(chain_of(b, fd_b));
}

// Only what stays on a device after the process ends needs storing there:
// a pipe, a FIFO or a character device is not synced.
bool sync_if_stored(int fd) {
  struct stat status {};
  if (sys::fstat(fd, &status) != 0) return false;
  if (!S_ISREG(status.st_mode) && !S_ISBLK(status.st_mode)) return true;
  int result = -1;
  do {
    result = sys::fdatasync(fd);
  } while (result != 0 && errno == EINTR);
  return result == 0;
}

}  // namespace

// Without this, passing RLIMIT_FSIZE kills the process with SIGXFSZ and a
// reader that went away kills it with SIGPIPE; ignored, both become write
// errors (EFBIG, EPIPE) that are reported with status 1.
void prepare_process() {
  // Deliberately unchecked: signal() fails only for an invalid signal.
  (void)::signal(SIGXFSZ, SIG_IGN);
  (void)::signal(SIGPIPE, SIG_IGN);
}

bool name_one_file(const char* first_path, const char* second_path) {
  struct stat first {};
  struct stat second {};
  // A name that cannot be looked up is left to the open, which fails or
  // is followed by the comparison of the opened files.
  if (sys::stat(first_path, &first) != 0 || sys::stat(second_path, &second) != 0) return false;
  return one_file(first, -1, second, -1);
}

bool open_file(const char* path, OpenMode mode, File& file) {
  int fd = -1;
  do {
    fd = sys::open(path, open_flags(mode) | O_NOCTTY | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  file.handle = fd;
  return fd >= 0;
}

ReadResult read_fully(File file, std::span<std::byte> buffer) {
  std::size_t done = 0;
  while (done < buffer.size()) {
    const ssize_t got = sys::read(file.handle, buffer.data() + done, buffer.size() - done);
    if (got == 0) break;
    if (transfer_failed(got)) return {done, true};
    if (got > 0) done += static_cast<std::size_t>(got);
  }
  return {done, false};
}

bool write_fully(File file, std::span<const std::byte> bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t put = sys::write(file.handle, bytes.data() + done, bytes.size() - done);
    if (put == 0 || transfer_failed(put)) return false;
    if (put > 0) done += static_cast<std::size_t>(put);
  }
  return true;
}

bool write_at(File file, std::uint64_t offset, std::span<const std::byte> bytes) {
  constexpr auto max_offset = static_cast<std::uint64_t>(std::numeric_limits<off_t>::max());
  if (offset > max_offset || bytes.size() > max_offset - offset) return false;
  std::size_t done = 0;
  while (done < bytes.size()) {
    const auto at = static_cast<off_t>(offset + done);
    const ssize_t put = sys::pwrite(file.handle, bytes.data() + done, bytes.size() - done, at);
    if (put == 0 || transfer_failed(put)) return false;
    if (put > 0) done += static_cast<std::size_t>(put);
  }
  return true;
}

bool are_distinct_files(File a, File b) {
  struct stat first {};
  struct stat second {};
  if (sys::fstat(a.handle, &first) != 0 || sys::fstat(b.handle, &second) != 0) return false;
  return !one_file(first, a.handle, second, b.handle);
}

bool truncate_if_regular(File file) {
  struct stat status {};
  if (sys::fstat(file.handle, &status) != 0) return false;
  if (!S_ISREG(status.st_mode)) return true;
  int result = -1;
  do {
    result = sys::ftruncate(file.handle, 0);
  } while (result != 0 && errno == EINTR);
  return result == 0;
}

// After a successful sync a failed close cannot lose data on a local file
// system, but a network or FUSE file system may still do real work at the
// close, and a pipe or device is not synced at all.  Which case it is
// cannot be told from here, so every failed close of an output is a write
// error, an interrupted one included: a false alarm costs a second run, a
// missed one costs data.  It is never retried: on Linux the descriptor is
// released whatever close returns.
bool close_output(File& file) {
  const bool synced = sync_if_stored(file.handle);
  const int result = sys::close(file.handle);
  file.handle = -1;
  return synced && result == 0;
}

void close_unwritten(File& file) {
  // Deliberately unchecked: nothing was written through it.
  (void)sys::close(file.handle);
  file.handle = -1;
}

void write_error_line(std::string_view text) {
  const ErrorLine line = make_error_line(text);
  std::size_t done = 0;
  while (done < line.length) {
    const ssize_t put = ::write(STDERR_FILENO, line.bytes.data() + done, line.length - done);
    // Deliberately not reported: with stderr broken there is nowhere to say
    // so, and the exit status still tells the failure.
    if (put == 0 || transfer_failed(put)) return;
    if (put > 0) done += static_cast<std::size_t>(put);
  }
}

File standard_output() { return File{STDOUT_FILENO}; }

File standard_error() { return File{STDERR_FILENO}; }

bool regular_file_size(File file, std::uint64_t& size) {
  struct stat status {};
  if (sys::fstat(file.handle, &status) != 0 || !S_ISREG(status.st_mode)) return false;
  size = static_cast<std::uint64_t>(status.st_size);
  return true;
}

}  // namespace savtools

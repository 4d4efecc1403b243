#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#ifdef __linux__
#include <linux/loop.h>
#include <linux/major.h>
#include <sys/ioctl.h>
#include <sys/sysmacros.h>
#endif

#include <cerrno>
#include <cstdint>
#include <limits>
#include <optional>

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
};

// The file that an open loop device reads and writes through.  The kernel
// tells it exactly (the file's own device and inode, as losetup compares
// them); any other device, or a loop device with nothing bound, has none.
std::optional<FileId> loop_backing_file(int fd, const struct stat& status) {
#ifdef __linux__
  if (!S_ISBLK(status.st_mode) || major(status.st_rdev) != LOOP_MAJOR) return std::nullopt;
  loop_info64 info{};
  if (::ioctl(fd, LOOP_GET_STATUS64, &info) != 0) return std::nullopt;
  return FileId{info.lo_device, info.lo_inode};
#else
  (void)fd;
  (void)status;
  return std::nullopt;
#endif
}

FileId id_of(const struct stat& status) {
  return {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
}

bool is_backed_by(int loop_fd, const struct stat& loop, FileId file) {
  const std::optional<FileId> backing = loop_backing_file(loop_fd, loop);
  return backing && backing->device == file.device && backing->inode == file.inode;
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
  return same_file(first, second);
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
  return !same_file(first, second) && !is_backed_by(a.handle, first, id_of(second)) &&
         !is_backed_by(b.handle, second, id_of(first));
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

}  // namespace savtools

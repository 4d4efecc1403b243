// The file layer on POSIX systems, on descriptors through the system calls
// of posix_calls.hpp (which a test can replace).  Every transfer goes on
// after short moves and interruptions until it is whole or fails, and an
// output is synced before it is closed.  Whether two names are one file is
// told in same_file_posix.cpp.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#ifdef __linux__
#include <linux/fs.h>
#include <sys/ioctl.h>
#endif

#include <cerrno>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "read_back.hpp"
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

// A block device's size is the kernel's to tell, on Linux; asked straight
// of the system, since a device that answers a status query answers this.
// Elsewhere a device is read until it ends.
std::optional<std::uint64_t> length_of(File file) {
  struct stat status {};
  if (sys::fstat(file.handle, &status) != 0) return std::nullopt;
  if (S_ISREG(status.st_mode)) return static_cast<std::uint64_t>(status.st_size);
#ifdef __linux__
  if (S_ISBLK(status.st_mode)) {
    std::uint64_t size = 0;
    if (::ioctl(file.handle, BLKGETSIZE64, &size) != 0) return std::nullopt;
    return size;
  }
#endif
  return STREAM_LENGTH;
}

// Opened without waiting, in case the name has come to mean a FIFO.
std::optional<bool> starts_with(const char* path, File file, std::span<const std::byte> bytes) {
  File back;
  do {
    back.handle = sys::open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0);
  } while (back.handle < 0 && errno == EINTR);
  if (back.handle < 0) return std::nullopt;
  const std::optional<bool> same =
      one_file(back, file) ? reads_as(back, bytes) : std::optional<bool>{};
  close_unwritten(back);
  return same;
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
  // The message and its line end in one write.
  std::string line(text);
  line += '\n';
  std::size_t done = 0;
  while (done < line.size()) {
    const ssize_t put = ::write(STDERR_FILENO, line.data() + done, line.size() - done);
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

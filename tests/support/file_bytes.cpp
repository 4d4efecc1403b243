/*
 * Wraps POSIX file calls so that failure comes back as nullopt or false, never as an exception,
 * and so that open, read and write are retried when a signal interrupts them. read_file uses stat
 * to pick its path: a regular file is read through read_range over the size stat reports, and
 * anything else is read by read_stream until it ends.
 */
#include "file_bytes.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <limits>

namespace savtools::testing {

namespace {

// A device's or a FIFO's bytes, read until its end.
std::optional<std::vector<std::byte>> read_stream(const std::string& path) {
  const int fd = open_retrying(path.c_str(), O_RDONLY);
  if (fd < 0) return std::nullopt;
  std::vector<std::byte> bytes;
  std::array<std::byte, 65536> chunk{};
  bool failed = false;
  for (;;) {
    const ssize_t got = ::read(fd, chunk.data(), chunk.size());
    // EINTR means no bytes were read, so the same read is simply tried again.
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) failed = true;
    // A read of 0 is the end of the stream; a negative one ends the loop after marking the
    // failure.
    if (got <= 0) break;
    bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(got));
  }
  (void)::close(fd);
  // Any read error throws away the bytes already gathered instead of returning a partial stream.
  if (failed) return std::nullopt;
  return bytes;
}

}  // namespace

int open_retrying(const char* path, int flags) {
  int fd = -1;
  do {
    // The mode only counts when O_CREAT is among the flags.
    fd = ::open(path, flags | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

bool write_file(const std::string& path, std::span<const std::byte> bytes) {
  const int fd = open_retrying(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC);
  if (fd < 0) return false;
  std::size_t done = 0;
  bool written = true;
  while (done < bytes.size()) {
    const ssize_t put = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (put < 0 && errno == EINTR) continue;
    // A write of 0 bytes counts as a failure so that the loop cannot spin forever.
    if (put <= 0) {
      written = false;
      break;
    }
    done += static_cast<std::size_t>(put);
  }
  // The descriptor is closed on every path, and an error from close also makes the write fail.
  return ::close(fd) == 0 && written;
}

std::optional<std::vector<std::byte>> read_range(const std::string& path, std::uint64_t offset,
                                                 std::size_t count) {
  // Offsets that off_t cannot hold are rejected before the cast below could wrap them.
  if (offset > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) return std::nullopt;
  const int fd = open_retrying(path.c_str(), O_RDONLY);
  if (fd < 0) return std::nullopt;
  std::vector<std::byte> bytes(count);
  std::size_t done = 0;
  bool failed = false;
  while (done < count) {
    const ssize_t got = ::pread(fd, bytes.data() + done, count - done,
                                static_cast<off_t>(offset + done));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) failed = true;
    // pread returning 0 means the file ended, so the result is short but not a failure.
    if (got <= 0) break;
    done += static_cast<std::size_t>(got);
  }
  (void)::close(fd);
  if (failed) return std::nullopt;
  // Trims the zero-filled tail that was never read; a file of 100 bytes asked for 512 gives 100.
  bytes.resize(done);
  return bytes;
}

std::optional<std::uint64_t> file_size(const std::string& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return std::nullopt;
  return static_cast<std::uint64_t>(status.st_size);
}

std::optional<std::vector<std::byte>> read_file(const std::string& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return std::nullopt;
  if (!S_ISREG(status.st_mode)) return read_stream(path);
  // If the file changes size after stat, read_range still stops at its real end.
  return read_range(path, 0, static_cast<std::size_t>(status.st_size));
}

bool file_exists(const std::string& path) {
  struct stat status {};
  // lstat looks at the name itself rather than where a link points.
  return ::lstat(path.c_str(), &status) == 0;
}

}  // namespace savtools::testing

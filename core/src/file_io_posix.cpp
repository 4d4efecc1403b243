#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <limits>

#include "error_line.hpp"
#include "posix_calls.hpp"
#include "savtools/file_io.hpp"

namespace savtools {

static_assert(sizeof(off_t) >= sizeof(std::int64_t),
              "positions past 2 GiB need a 64-bit off_t");

namespace {

// Without this, passing RLIMIT_FSIZE kills the process with SIGXFSZ and a
// reader that went away kills it with SIGPIPE; ignored, both become write
// errors (EFBIG, EPIPE) that the conversion reports with status 1.
void make_write_signals_errors() {
  // Deliberately unchecked: signal() fails only for an invalid signal.
  (void)::signal(SIGXFSZ, SIG_IGN);
  (void)::signal(SIGPIPE, SIG_IGN);
}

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

}  // namespace

bool open_file(const char* path, OpenMode mode, File& file) {
  if (mode != OpenMode::read) make_write_signals_errors();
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
  return first.st_dev != second.st_dev || first.st_ino != second.st_ino;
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

bool close_file(File& file) {
  const int result = sys::close(file.handle);
  file.handle = -1;
  // On Linux the descriptor is released even when close is interrupted,
  // so EINTR is not retried; it is not a lost write either.
  return result == 0 || errno == EINTR;
}

void close_input(File& file) {
  // Deliberately unchecked: nothing was written through an input.
  (void)close_file(file);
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

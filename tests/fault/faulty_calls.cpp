#include "faulty_calls.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "posix_calls.hpp"

namespace savtools::fault {

namespace {

Plan current;
std::array<int, CALL_KINDS> counts{};
std::array<bool, CALL_KINDS> interrupted{};
bool reached = false;

std::size_t index_of(SystemCall call) { return static_cast<std::size_t>(call); }

// The error to fail this call with, or 0 to let it through.
int injected_error(SystemCall call) {
  const std::size_t i = index_of(call);
  // Status queries are not interrupted, and an interrupted close cannot
  // be made again: it is a failure like any other, which the sweep covers.
  const bool interruptible =
      call != SystemCall::stat && call != SystemCall::fstat && call != SystemCall::close;
  if (current.interrupt_first && interruptible) {
    interrupted[i] = !interrupted[i];
    if (interrupted[i]) return EINTR;
  }
  const int n = ++counts[i];
  if (current.failing != call) return 0;
  if (n == current.nth || (current.from_then_on && n > current.nth)) {
    reached = true;
    if (current.error != 0) return current.error;
    return call == SystemCall::write || call == SystemCall::pwrite ? ENOSPC : EIO;
  }
  return 0;
}

// A status query that succeeded, with a fresh inode number when files are
// disguised.
int disguised(int result, struct stat* status) {
  static ino_t next_inode = 1;
  if (result == 0 && current.disguise_files) status->st_ino = next_inode++;
  return result;
}

std::size_t limited(std::size_t count) {
  return current.max_transfer == 0 ? count : std::min(count, current.max_transfer);
}

}  // namespace

std::string_view name_of(SystemCall call) {
  constexpr std::array<std::string_view, CALL_KINDS> names = {
      "open", "stat", "read", "write", "pwrite", "fstat", "ftruncate", "fdatasync", "close"};
  return names[index_of(call)];
}

void set_plan(const Plan& plan) {
  current = plan;
  counts.fill(0);
  interrupted.fill(false);
  reached = false;
}

bool plan_reached() { return reached; }

}  // namespace savtools::fault

namespace savtools::sys {

using fault::injected_error;
using fault::SystemCall;

#define SAVTOOLS_FAIL_IF_PLANNED(call) \
  if (const int error = injected_error(call); error != 0) { \
    errno = error;                                           \
    return -1;                                               \
  }

int open(const char* path, int flags, mode_t mode) {
  SAVTOOLS_FAIL_IF_PLANNED(SystemCall::open)
  return ::open(path, flags, mode);
}

int stat(const char* path, struct stat* status) {
  SAVTOOLS_FAIL_IF_PLANNED(SystemCall::stat)
  return fault::disguised(::stat(path, status), status);
}

ssize_t read(int fd, void* buffer, std::size_t count) {
  SAVTOOLS_FAIL_IF_PLANNED(SystemCall::read)
  return ::read(fd, buffer, fault::limited(count));
}

ssize_t write(int fd, const void* buffer, std::size_t count) {
  SAVTOOLS_FAIL_IF_PLANNED(SystemCall::write)
  return ::write(fd, buffer, fault::limited(count));
}

ssize_t pwrite(int fd, const void* buffer, std::size_t count, off_t offset) {
  SAVTOOLS_FAIL_IF_PLANNED(SystemCall::pwrite)
  return ::pwrite(fd, buffer, fault::limited(count), offset);
}

int fstat(int fd, struct stat* status) {
  SAVTOOLS_FAIL_IF_PLANNED(SystemCall::fstat)
  return fault::disguised(::fstat(fd, status), status);
}

int ftruncate(int fd, off_t length) {
  SAVTOOLS_FAIL_IF_PLANNED(SystemCall::ftruncate)
  return ::ftruncate(fd, length);
}

int fdatasync(int fd) {
  SAVTOOLS_FAIL_IF_PLANNED(SystemCall::fdatasync)
  return system_fdatasync(fd);
}

// As on Linux, the descriptor is released whether or not close reports an
// error, interrupted or not.
int close(int fd) {
  const int error = injected_error(SystemCall::close);
  const int result = ::close(fd);
  if (error != 0) {
    errno = error;
    return -1;
  }
  return result;
}

#undef SAVTOOLS_FAIL_IF_PLANNED

}  // namespace savtools::sys

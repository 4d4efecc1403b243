// The system calls of the POSIX file layer.  posix_calls.cpp forwards them
// to the system.  A test can link its own definitions in their place, to
// make any one call fail or come back short: a seam at link time, so the
// programs pay nothing for it.  A replacement must define every one of
// them, or the linker brings in posix_calls.cpp as well.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstddef>

namespace savtools::sys {

int open(const char* path, int flags, mode_t mode);
int stat(const char* path, struct stat* status);
ssize_t read(int fd, void* buffer, std::size_t count);
ssize_t write(int fd, const void* buffer, std::size_t count);
ssize_t pwrite(int fd, const void* buffer, std::size_t count, off_t offset);
int fstat(int fd, struct stat* status);
int ftruncate(int fd, off_t length);
int fdatasync(int fd);
int close(int fd);

// fdatasync where the system has it, else fsync: what posix_calls.cpp, and
// any replacement, forwards fdatasync to.
inline int system_fdatasync(int fd) {
#if defined(_POSIX_SYNCHRONIZED_IO) && _POSIX_SYNCHRONIZED_IO > 0
  return ::fdatasync(fd);
#else
  return ::fsync(fd);
#endif
}

}  // namespace savtools::sys

// Kept alone in its own object file: a test that defines these functions
// itself is linked without this file.
#include "posix_calls.hpp"

#include <fcntl.h>
#include <unistd.h>

namespace savtools::sys {

int open(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }
int stat(const char* path, struct stat* status) { return ::stat(path, status); }
ssize_t read(int fd, void* buffer, std::size_t count) { return ::read(fd, buffer, count); }
ssize_t write(int fd, const void* buffer, std::size_t count) {
  return ::write(fd, buffer, count);
}
ssize_t pwrite(int fd, const void* buffer, std::size_t count, off_t offset) {
  return ::pwrite(fd, buffer, count, offset);
}
int fstat(int fd, struct stat* status) { return ::fstat(fd, status); }
int ftruncate(int fd, off_t length) { return ::ftruncate(fd, length); }
int fdatasync(int fd) { return system_fdatasync(fd); }
int close(int fd) { return ::close(fd); }

}  // namespace savtools::sys

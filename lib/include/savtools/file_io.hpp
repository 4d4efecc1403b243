// The file layer: the one place that talks to the platform.  Everything
// above it sees whole transfers that either happened or failed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace savtools {

// The platform's own handle: a descriptor on POSIX, a HANDLE on Windows
// (kept as void* so that <windows.h> stays out of every user's build).
struct File {
#ifdef _WIN32
  void* handle = reinterpret_cast<void*>(std::intptr_t{-1});  // INVALID_HANDLE_VALUE
#else
  int handle = -1;
#endif
};

enum class OpenMode {
  read,    // an existing file, read only
  update,  // an existing file, read and write; never created or truncated
  write,   // write only; created when missing, but not yet truncated
};

// Called once, first thing: writes past the process's file-size limit or
// into a closed pipe then fail as errors (reported like any other) instead
// of killing the process, on every path, the usage included.
void prepare_process();

// Two names, or two open files, are one file when both reach the same
// bytes.  Each platform sees this as far as it can (same_file_posix.cpp
// tells how far on POSIX systems, through links, device nodes and, on
// Linux, stacks of partitions and loop devices); a layer that gives its
// files identities of their own (overlayfs, FUSE, a network file system)
// hides it.

// True when both paths name existing files that are known to be one file,
// or that cannot be told apart (on Linux, a stack of block devices deeper
// than is followed, and a file or device that may lie below it).
// Nothing that an operand names is opened (on Linux a loop device is asked
// what it stores on through the kernel's own read-only node, which neither
// blocks nor changes it), so a FIFO or a device named twice is refused
// before it can block or change.
[[nodiscard]] bool one_file(const char* first_path, const char* second_path);

// True when two open files are one file, or when they cannot be told
// apart: files whose identities cannot be read are not known to differ.
[[nodiscard]] bool one_file(File a, File b);

// The path is an operand as the front end hands it on: bytes as given on
// POSIX, UTF-8 on Windows (made from the UTF-16 command line).  Every file
// is binary: bytes go through unchanged on every platform.
[[nodiscard]] bool open_file(const char* path, OpenMode mode, File& file);

struct ReadResult {
  std::size_t count;  // bytes placed at the start of the buffer
  bool failed;        // a read error, as opposed to the end of the input
};

// Fills the buffer, continuing after short reads and interruptions, until
// it is full, the input ends, or a read fails.
[[nodiscard]] ReadResult read_fully(File file, std::span<std::byte> buffer);

// Appends the bytes at the current position: all of them, or false.
[[nodiscard]] bool write_fully(File file, std::span<const std::byte> bytes);

// Writes the bytes at an absolute offset, without moving the current
// position: all of them, or false.  No byte lands anywhere else.
[[nodiscard]] bool write_at(File file, std::uint64_t offset,
                            std::span<const std::byte> bytes);

// A file's length as it stands when asked: a regular file's size, a block
// device's size where the system tells it (Linux), or STREAM_LENGTH for
// what is read until it ends (a pipe, a FIFO, a character device).  Empty
// when it cannot be told.
inline constexpr std::uint64_t STREAM_LENGTH = UINT64_MAX;
[[nodiscard]] std::optional<std::uint64_t> length_of(File file);

// Whether the file that `path` names, when it is the open file `file`,
// starts with `bytes`, read back through a handle of its own.  Empty when
// that cannot be told: the name cannot be opened for reading, or now
// names another file.
[[nodiscard]] std::optional<bool> starts_with(const char* path, File file,
                                              std::span<const std::byte> bytes);

// Empties a regular file.  Other files (pipes, devices) cannot be
// truncated and need not be: they are left alone.
[[nodiscard]] bool truncate_if_regular(File file);

// Stores a file or block device on its device before closing it, so that
// success means the bytes are there, not just in the system's cache; a
// write error that shows only at write-back or at the close shows here.
[[nodiscard]] bool close_output(File& file);

// Closes a file through which nothing was written, such as the input:
// its close cannot lose data, so its result does not matter.
void close_unwritten(File& file);

// One line on the standard error stream.
void write_error_line(std::string_view text);

// The process's standard output and standard error, to write to with
// write_fully (a program whose output is longer than a message line).
[[nodiscard]] File standard_output();
[[nodiscard]] File standard_error();

// The length of a regular file, which its metadata tells; false for any
// other file (a pipe, a device), whose length only reading it tells.
[[nodiscard]] bool regular_file_size(File file, std::uint64_t& size);

}  // namespace savtools

// Files written and read, whole or in part, through the system's own
// calls and without exceptions: the tests' file helpers (files.hpp) and
// the fuzz targets' are built on these.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace savtools::testing {

// open(2), made again when a signal interrupts it; the descriptor is
// closed on exec, and a file it creates has mode 0666 less the umask.
[[nodiscard]] int open_retrying(const char* path, int flags);

// Creates or empties the file, then writes every byte and closes it.
[[nodiscard]] bool write_file(const std::string& path, std::span<const std::byte> bytes);

// Everything the file gives until its end (a device's or a FIFO's too),
// or nothing when it cannot be read.
[[nodiscard]] std::optional<std::vector<std::byte>> read_file(const std::string& path);

// Exactly `count` bytes at `offset`; bytes past the end of the file are
// left out, so a short result means the file ended there.
[[nodiscard]] std::optional<std::vector<std::byte>> read_range(const std::string& path,
                                                               std::uint64_t offset,
                                                               std::size_t count);

[[nodiscard]] std::optional<std::uint64_t> file_size(const std::string& path);

// Whether the name exists, even as a link that leads nowhere.
[[nodiscard]] bool file_exists(const std::string& path);

}  // namespace savtools::testing

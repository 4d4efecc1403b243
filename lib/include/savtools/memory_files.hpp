// The files of the in-memory file layer (the web page's build): the page
// hands each input in under a name, runs a conversion routine on those
// names as paths, and takes the output back.  Nothing here touches a disk.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace savtools {

// The most files that can exist at once: a conversion needs two.
inline constexpr std::size_t MEMORY_FILE_SLOTS = 4;

// Makes the file NAME, replacing any file of that name, with SIZE bytes
// (zeros) for the caller to fill, and room for CAPACITY bytes in all, so
// that an output known to grow that far never moves.  Gives the bytes, or
// an empty span when memory runs out or every slot is taken.
[[nodiscard]] std::span<std::byte> create_memory_file(std::string_view name, std::size_t size,
                                                      std::size_t capacity);

// The current bytes of the file NAME; empty when there is no such file.
// Valid until the file is next written, replaced or removed.
[[nodiscard]] std::span<const std::byte> memory_file_bytes(std::string_view name);

// Removes every file and forgets the last message.
void remove_memory_files();

// The last line that write_error_line was given, without its line end.
[[nodiscard]] std::string_view last_error_line();

}  // namespace savtools

// Reading a file back to compare it, shared by the file layers that open
// a second handle on a file for that.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>
#include <span>

#include "savtools/file_io.hpp"

namespace savtools {

// Whether the file, read on from where it stands, holds `bytes`; empty
// when a read fails.  Read in small pieces: this is rare, and the bytes
// are compared once.
inline std::optional<bool> reads_as(File file, std::span<const std::byte> bytes) {
  std::array<std::byte, 4096> piece;
  while (!bytes.empty()) {
    const std::size_t size = std::min(piece.size(), bytes.size());
    const ReadResult got = read_fully(file, std::span(piece).first(size));
    if (got.failed) return std::nullopt;
    if (got.count != size || !std::ranges::equal(std::span(piece).first(size), bytes.first(size))) {
      return false;
    }
    bytes = bytes.subspan(size);
  }
  return true;
}

}  // namespace savtools

// The file layer over memory, for the web page: a "path" names a buffer
// that the page handed in (memory_files.hpp), and the conversion routines
// run on those buffers exactly as they run on files.  An output grows as
// it is written; a write past its end lengthens it with zeros between, as
// a file does.  The one message line is kept for the page to show.
#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "savtools/file_io.hpp"
#include "savtools/memory_files.hpp"

namespace savtools {

namespace {

struct MemoryFile {
  std::array<char, 64> name{};
  std::size_t name_length = 0;
  bool exists = false;
  bool writable = false;  // as last opened
  std::byte* bytes = nullptr;
  std::size_t size = 0;
  std::size_t capacity = 0;
  std::size_t position = 0;  // of the one open stream on the file
};

std::array<MemoryFile, MEMORY_FILE_SLOTS> files;
std::string last_line;

std::string_view name_of(const MemoryFile& file) {
  return {file.name.data(), file.name_length};
}

MemoryFile* find(std::string_view name) {
  for (MemoryFile& file : files) {
    if (file.exists && name_of(file) == name) return &file;
  }
  return nullptr;
}

int slot_of(const MemoryFile& file) { return static_cast<int>(&file - files.data()); }

MemoryFile* opened(File file) {
  if (file.handle < 0 || static_cast<std::size_t>(file.handle) >= files.size()) return nullptr;
  MemoryFile& slot = files[static_cast<std::size_t>(file.handle)];
  return slot.exists ? &slot : nullptr;
}

void discard(MemoryFile& file) {
  std::free(file.bytes);
  file = MemoryFile{};
}

// Room for NEEDED bytes.  Growth doubles, so a file written a sector at a
// time is copied a few times, not once a sector.
bool reserve(MemoryFile& file, std::size_t needed) {
  if (needed <= file.capacity) return true;
  const std::size_t doubled =
      file.capacity > std::numeric_limits<std::size_t>::max() / 2 ? needed : file.capacity * 2;
  const std::size_t capacity = std::max(needed, doubled);
  void* moved = std::realloc(file.bytes, capacity);
  if (moved == nullptr) return false;
  file.bytes = static_cast<std::byte*>(moved);
  file.capacity = capacity;
  return true;
}

// Makes the file END bytes long if it is shorter; the new bytes are zeros.
bool extend(MemoryFile& file, std::size_t end) {
  if (end <= file.size) return true;
  if (!reserve(file, end)) return false;
  std::memset(file.bytes + file.size, 0, end - file.size);
  file.size = end;
  return true;
}

bool store(MemoryFile& file, std::size_t offset, std::span<const std::byte> bytes) {
  if (!file.writable || bytes.size() > std::numeric_limits<std::size_t>::max() - offset) {
    return false;
  }
  if (!extend(file, offset + bytes.size())) return false;
  if (!bytes.empty()) std::memcpy(file.bytes + offset, bytes.data(), bytes.size());
  return true;
}

}  // namespace

std::span<std::byte> create_memory_file(std::string_view name, std::size_t size,
                                        std::size_t capacity) {
  if (MemoryFile* old = find(name)) discard(*old);
  const auto free_slot = std::ranges::find(files, false, &MemoryFile::exists);
  if (free_slot == files.end() || name.size() > free_slot->name.size()) return {};
  MemoryFile file;
  std::ranges::copy(name, file.name.begin());
  file.name_length = name.size();
  file.exists = true;
  file.writable = true;
  // Even an empty file has an address, so that no address means failure.
  if (!reserve(file, std::max({size, capacity, std::size_t{1}})) || !extend(file, size)) {
    discard(file);
    return {};
  }
  *free_slot = file;
  return {file.bytes, file.size};
}

std::span<const std::byte> memory_file_bytes(std::string_view name) {
  const MemoryFile* file = find(name);
  if (file == nullptr) return {};
  return {file->bytes, file->size};
}

void remove_memory_files() {
  for (MemoryFile& file : files) discard(file);
  last_line.clear();
}

std::string_view last_error_line() { return last_line; }

void prepare_process() {}

// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): the order does not matter
bool one_file(const char* first_path, const char* second_path) {
  const MemoryFile* first = find(first_path);
  return first != nullptr && first == find(second_path);
}

bool open_file(const char* path, OpenMode mode, File& file) {
  MemoryFile* found = find(path);
  if (found == nullptr && mode == OpenMode::write) {
    if (create_memory_file(path, 0, 0).data() == nullptr) return false;
    found = find(path);
  }
  if (found == nullptr) return false;
  found->writable = mode != OpenMode::read;
  found->position = 0;
  file.handle = slot_of(*found);
  return true;
}

ReadResult read_fully(File file, std::span<std::byte> buffer) {
  MemoryFile* source = opened(file);
  if (source == nullptr) return {0, true};
  const std::size_t left = source->size - std::min(source->position, source->size);
  const std::size_t count = std::min(buffer.size(), left);
  if (count > 0) std::memcpy(buffer.data(), source->bytes + source->position, count);
  source->position += count;
  return {count, false};
}

bool write_fully(File file, std::span<const std::byte> bytes) {
  MemoryFile* target = opened(file);
  if (target == nullptr || !store(*target, target->position, bytes)) return false;
  target->position += bytes.size();
  return true;
}

bool write_at(File file, std::uint64_t offset, std::span<const std::byte> bytes) {
  MemoryFile* target = opened(file);
  if (target == nullptr || offset > std::numeric_limits<std::size_t>::max()) return false;
  return store(*target, static_cast<std::size_t>(offset), bytes);
}

bool one_file(File a, File b) {
  return opened(a) == nullptr || opened(b) == nullptr || a.handle == b.handle;
}

std::optional<std::uint64_t> length_of(File file) {
  const MemoryFile* source = opened(file);
  if (source == nullptr) return std::nullopt;
  return source->size;
}

// A memory file has one name and no other way to it.
std::optional<bool> starts_with(const char* path, File file, std::span<const std::byte> bytes) {
  const MemoryFile* source = opened(file);
  if (source == nullptr || source != find(path)) return std::nullopt;
  return source->size >= bytes.size() &&
         (bytes.empty() || std::memcmp(source->bytes, bytes.data(), bytes.size()) == 0);
}

bool truncate_if_regular(File file) {
  MemoryFile* target = opened(file);
  if (target == nullptr) return false;
  target->size = 0;
  return true;
}

// Memory is where the output is kept: once written, it is stored.
bool close_output(File& file) {
  const bool open = opened(file) != nullptr;
  file.handle = -1;
  return open;
}

void close_unwritten(File& file) { file.handle = -1; }

void write_error_line(std::string_view text) { last_line = text; }

// The page's module has no standard streams: what it reports, it returns.
File standard_output() { return File{}; }

File standard_error() { return File{}; }

bool regular_file_size(File file, std::uint64_t& size) {
  const MemoryFile* source = opened(file);
  if (source == nullptr) return false;
  size = source->size;
  return true;
}

}  // namespace savtools

// A run of plain values that grows as they come, kept with malloc and
// realloc: the programs link no C++ runtime, so nothing here may need
// operator new or throw.  A failed growth is remembered, not thrown.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <cstdint>
#include <span>
#include <string_view>
#include <type_traits>

namespace savtools {

template <class T>
class Growable {
  static_assert(std::is_trivially_copyable_v<T>);

 public:
  Growable() = default;
  Growable(const Growable&) = delete;
  Growable& operator=(const Growable&) = delete;
  ~Growable() { std::free(items_); }

  // False, once and from then on, when memory ran out.
  bool push(const T& item) { return append(std::span<const T>(&item, 1)); }

  bool append(std::span<const T> more) {
    if (failed_) return false;
    if (more.empty()) return true;
    if (!reserve(count_ + more.size())) {
      failed_ = true;
      return false;
    }
    std::memcpy(items_ + count_, more.data(), more.size() * sizeof(T));
    count_ += more.size();
    return true;
  }

  // Keeps the first COUNT items.
  void truncate(std::size_t count) {
    if (count < count_) count_ = count;
  }

  void clear() {
    count_ = 0;
    failed_ = false;
  }

  [[nodiscard]] bool failed() const { return failed_; }
  [[nodiscard]] std::size_t size() const { return count_; }
  [[nodiscard]] std::span<const T> view() const { return {items_, count_}; }
  [[nodiscard]] std::span<T> view() { return {items_, count_}; }
  T& operator[](std::size_t i) { return items_[i]; }
  const T& operator[](std::size_t i) const { return items_[i]; }

 private:
  bool reserve(std::size_t needed) {
    if (needed <= capacity_) return true;
    if (needed > static_cast<std::size_t>(-1) / sizeof(T) / 2) return false;
    const std::size_t capacity = needed < 16 ? 16 : needed * 2;
    void* moved = std::realloc(items_, capacity * sizeof(T));
    if (moved == nullptr) return false;
    items_ = static_cast<T*>(moved);
    capacity_ = capacity;
    return true;
  }

  T* items_ = nullptr;
  std::size_t count_ = 0;
  std::size_t capacity_ = 0;
  bool failed_ = false;
};

// Text is built as a Growable<char>: the report's sentences, its JSON and
// savinfo's lines.
inline void append_text(Growable<char>& text, std::string_view part) {
  text.append(std::span<const char>(part.data(), part.size()));
}

inline void append_number(Growable<char>& text, std::uint64_t value) {
  char digits[20];
  std::size_t count = 0;
  do {
    digits[count++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  while (count > 0) text.push(digits[--count]);
}

}  // namespace savtools

#include "savtools/wide_names.hpp"

#include <cstddef>

namespace savtools {

namespace {

constexpr char32_t HIGH_SURROGATES = 0xD800;
constexpr char32_t LOW_SURROGATES = 0xDC00;
constexpr char32_t PAST_SURROGATES = 0xE000;
constexpr char32_t SUPPLEMENTARY = 0x10000;
constexpr char32_t LAST_CODE_POINT = 0x10FFFF;

bool is_high_surrogate(char32_t unit) { return unit >= HIGH_SURROGATES && unit < LOW_SURROGATES; }
bool is_low_surrogate(char32_t unit) { return unit >= LOW_SURROGATES && unit < PAST_SURROGATES; }

void append_utf8(std::string& out, char32_t code_point) {
  const auto put = [&out](char32_t byte) { out.push_back(static_cast<char>(byte)); };
  const auto continuation = [](char32_t bits) { return 0x80 | (bits & 0x3F); };
  if (code_point < 0x80) {
    put(code_point);
  } else if (code_point < 0x800) {
    put(0xC0 | (code_point >> 6));
    put(continuation(code_point));
  } else if (code_point < SUPPLEMENTARY) {
    put(0xE0 | (code_point >> 12));
    put(continuation(code_point >> 6));
    put(continuation(code_point));
  } else {
    put(0xF0 | (code_point >> 18));
    put(continuation(code_point >> 12));
    put(continuation(code_point >> 6));
    put(continuation(code_point));
  }
}

// The length of the sequence that a byte starts, or 0 for a byte that
// starts none (a continuation byte, or a lead byte of an overlong form or
// of a code point past U+10FFFF).
std::size_t sequence_length(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

// The code point of the sequence at `at`, which then moves past it.
std::optional<char32_t> decode_one(std::string_view text, std::size_t& at) {
  constexpr char32_t smallest[] = {0, 0, 0x80, 0x800, SUPPLEMENTARY};  // by length
  const auto lead = static_cast<unsigned char>(text[at]);
  const std::size_t length = sequence_length(lead);
  if (length == 0 || text.size() - at < length) return std::nullopt;
  char32_t code_point = length == 1 ? lead : lead & (0x7FU >> length);
  for (std::size_t k = 1; k < length; ++k) {
    const auto next = static_cast<unsigned char>(text[at + k]);
    if ((next & 0xC0) != 0x80) return std::nullopt;
    code_point = (code_point << 6) | (next & 0x3FU);
  }
  if (code_point < smallest[length] || code_point > LAST_CODE_POINT) return std::nullopt;
  at += length;
  return code_point;
}

WideString widened(std::string_view ascii) { return {ascii.begin(), ascii.end()}; }

bool is_drive_path(WideStringView path) {
  const auto letter = [](WideChar c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
  return path.size() >= 3 && letter(path[0]) && path[1] == ':' && path[2] == '\\';
}

// \\server\share\..., as opposed to \\.\ and \\?\ (and \\. and \\? alone),
// which Windows reads as devices.
bool is_unc_path(WideStringView path) {
  if (path.size() < 3 || path[0] != '\\' || path[1] != '\\' || path[2] == '\\') return false;
  const bool device = (path[2] == '.' || path[2] == '?') && (path.size() == 3 || path[3] == '\\');
  return !device;
}

}  // namespace

std::string utf8_from_utf16(WideStringView text) {
  std::string utf8;
  utf8.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t code_point = static_cast<char32_t>(text[i]);
    if (is_high_surrogate(code_point) && i + 1 < text.size() &&
        is_low_surrogate(static_cast<char32_t>(text[i + 1]))) {
      const auto low = static_cast<char32_t>(text[++i]);
      code_point =
          SUPPLEMENTARY + ((code_point - HIGH_SURROGATES) << 10) + (low - LOW_SURROGATES);
    }
    append_utf8(utf8, code_point);
  }
  return utf8;
}

std::optional<WideString> utf16_from_utf8(std::string_view text) {
  WideString utf16;
  utf16.reserve(text.size());
  std::size_t at = 0;
  while (at < text.size()) {
    const std::optional<char32_t> code_point = decode_one(text, at);
    if (!code_point) return std::nullopt;
    if (*code_point >= SUPPLEMENTARY) {
      const char32_t offset = *code_point - SUPPLEMENTARY;
      utf16.push_back(static_cast<WideChar>(HIGH_SURROGATES + (offset >> 10)));
      utf16.push_back(static_cast<WideChar>(LOW_SURROGATES + (offset & 0x3FF)));
      continue;
    }
    // A pair comes as one four-byte sequence, never as its two halves, so
    // that each name has one spelling.  (A four-byte sequence ends in a
    // low surrogate: a high one before this came alone.)
    if (is_low_surrogate(*code_point) && !utf16.empty() &&
        is_high_surrogate(static_cast<char32_t>(utf16.back()))) {
      return std::nullopt;
    }
    utf16.push_back(static_cast<WideChar>(*code_point));
  }
  return utf16;
}

bool has_device_prefix(WideStringView path) {
  if (path.size() < 4 || path[0] != '\\' || path[3] != '\\') return false;
  return (path[1] == '\\' && (path[2] == '?' || path[2] == '.')) ||
         (path[1] == '?' && path[2] == '?');
}

WideString extended_length_path(WideStringView full_path) {
  if (is_drive_path(full_path)) return widened("\\\\?\\") + WideString(full_path);
  if (is_unc_path(full_path)) return widened("\\\\?\\UNC\\") + WideString(full_path.substr(2));
  return WideString(full_path);
}

std::optional<WideString> name_to_open(std::string_view operand, FullPathOf full_path_of) {
  std::optional<WideString> name = utf16_from_utf8(operand);
  if (!name || has_device_prefix(*name)) return name;
  const std::optional<WideString> full = full_path_of(*name);
  if (!full) return std::nullopt;
  return extended_length_path(*full);
}

}  // namespace savtools

// File names as Windows keeps them, in UTF-16, and as the rest of the
// programs carry them, in 8-bit strings.  Plain string work, built on
// every platform so that it is tested everywhere; only the Windows
// programs use it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace savtools {

#ifdef _WIN32
using WideChar = wchar_t;  // 16 bits on Windows: what the wide API takes
#else
using WideChar = char16_t;
#endif
using WideString = std::basic_string<WideChar>;
using WideStringView = std::basic_string_view<WideChar>;

// UTF-16 to UTF-8.  A Windows name need not be well-formed UTF-16: a
// surrogate without its partner is kept, encoded alone in the three bytes
// its code point would take (the extension of UTF-8 known as WTF-8), so
// that every name comes back exactly.  Well-formed text gives plain UTF-8.
[[nodiscard]] std::string utf8_from_utf16(WideStringView text);

// The way back.  Exactly the strings that utf8_from_utf16 makes are taken;
// any other bytes (overlong forms, code points past U+10FFFF, cut-off
// sequences, a surrogate pair encoded as two halves) give nothing.
[[nodiscard]] std::optional<WideString> utf16_from_utf8(std::string_view text);

// \\?\, \\.\ and \??\: paths that Windows takes as they are, without
// making them absolute or taking "." and ".." out.
[[nodiscard]] bool has_device_prefix(WideStringView path);

// A full path in the form that Windows opens whatever its length: \\?\ in
// front of a drive path (C:\...), \\?\UNC\ in place of the \\ of a UNC
// path (\\server\share\...).  Any other path comes back as it is.
[[nodiscard]] WideString extended_length_path(WideStringView full_path);

// How the platform reads a name as a full path (GetFullPathNameW on
// Windows), or nothing when it cannot.
using FullPathOf = std::optional<WideString> (*)(const WideString& name);

// The name to open a file by for an operand in UTF-8 (or WTF-8): with a
// device prefix as it is, otherwise its full path in the long form.
// Nothing when the operand is no such text or has no full path.
[[nodiscard]] std::optional<WideString> name_to_open(std::string_view operand,
                                                     FullPathOf full_path_of);

}  // namespace savtools

// The Windows programs' handling of names, which is plain string work and
// so is tested here on every platform.
#include "savtools/wide_names.hpp"

#include <gtest/gtest.h>

#include <string>

namespace savtools {
namespace {

// The test's own char16_t strings, whatever WideChar is on the platform.
WideString wide(std::u16string_view text) { return {text.begin(), text.end()}; }

// Being halves of one pair, HIGH then LOW make a single four-byte UTF-8 sequence, while either
// alone or in the other order is written as a three-byte sequence of its own value.
constexpr char16_t HIGH = 0xD83D;  // halves of U+1F4BE
constexpr char16_t LOW = 0xDCBE;

// One row of a table: name labels a failure through SCOPED_TRACE, and utf16 and utf8 are the two
// spellings expected to map onto each other; the refusal test reads only name and utf8.
struct NameCase {
  std::string name;
  std::u16string utf16;
  std::string utf8;
};

// A lone surrogate is not replaced but written as a three-byte form of its own value and read back
// as that same unit, so every listed name, paired or not, comes through the round trip unchanged.
TEST(WideNames, EveryUtf16NameGoesToUtf8AndBackExactly) {
  const NameCase cases[] = {
      {"empty", u"", ""},
      {"ASCII", u"disk 1.dsk", "disk 1.dsk"},
      {"two-byte boundaries", u"\u0080\u07FF", "\xC2\x80\xDF\xBF"},
      {"three-byte boundaries", u"\u0800\uFFFF", "\xE0\xA0\x80\xEF\xBF\xBF"},
      {"Cyrillic", u"Дискета", "\xD0\x94\xD0\xB8\xD1\x81\xD0\xBA\xD0\xB5\xD1\x82\xD0\xB0"},
      {"CJK", u"软盘", "\xE8\xBD\xAF\xE7\x9B\x98"},
      {"a surrogate pair", std::u16string{HIGH, LOW}, "\xF0\x9F\x92\xBE"},
      {"the last code point", u"\U0010FFFF", "\xF4\x8F\xBF\xBF"},
      {"a high surrogate alone", std::u16string{u'a', HIGH, u'b'}, "a\xED\xA0\xBD" "b"},
      {"a high surrogate at the end", std::u16string{u'a', HIGH}, "a\xED\xA0\xBD"},
      {"a low surrogate alone", std::u16string{LOW, u'.'}, "\xED\xB2\xBE."},
      {"a pair the wrong way round", std::u16string{LOW, HIGH}, "\xED\xB2\xBE\xED\xA0\xBD"},
      {"a high surrogate before a pair", std::u16string{HIGH, HIGH, LOW},
       "\xED\xA0\xBD\xF0\x9F\x92\xBE"},
  };
  for (const auto& c : cases) {
    // Attaches the row's name to any failure below, since the expectations themselves print raw
    // bytes.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(utf8_from_utf16(wide(c.utf16)), c.utf8);
    // The way back must give the very same code units, a stray HIGH or LOW included.
    EXPECT_EQ(utf16_from_utf8(c.utf8), wide(c.utf16));
  }
}

// Only what utf8_from_utf16 makes is taken, so no name has two spellings.
TEST(WideNames, BytesThatNoUtf16NameGivesAreRefused) {
  // The utf16 field is left empty and unused; each utf8 string is one utf8_from_utf16 never makes,
  // such as an overlong form, a value past the last code point, a cut-off sequence, or a pair's
  // halves written as two three-byte forms, which would be a second spelling of the four-byte
  // form.
  const NameCase cases[] = {
      {"a continuation byte alone", u"", "a\x80"},
      {"an overlong /", u"", "\xC0\xAF"},
      {"an overlong two-byte form", u"", "\xC1\xBF"},
      {"an overlong three-byte form", u"", "\xE0\x9F\xBF"},
      {"an overlong four-byte form", u"", "\xF0\x8F\xBF\xBF"},
      {"past U+10FFFF", u"", "\xF4\x90\x80\x80"},
      {"a lead byte past U+10FFFF", u"", "\xF5\x80\x80\x80"},
      {"0xFF", u"", "\xFF"},
      {"a sequence cut off", u"", "\xE8\xBD"},
      {"a sequence cut off by ASCII", u"", "\xE8\xBD" "a"},
      {"a surrogate pair as two halves", u"", "\xED\xA0\xBD\xED\xB2\xBE"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Refusal is an empty optional, not a partly converted string.
    EXPECT_EQ(utf16_from_utf8(c.utf8), std::nullopt);
  }
}

// An input path and what extended_length_path should turn it into.
struct PathCase {
  std::u16string path;
  std::u16string long_form;
};

TEST(WideNames, DevicePrefixesAreTakenAsTheyAre) {
  const struct {
    std::u16string path;
    bool device;
  } cases[] = {
      {u"\\\\?\\C:\\a", true}, {u"\\\\.\\COM1", true},     {u"\\??\\C:\\a", true},
      {u"\\\\?\\", true},      {u"C:\\a", false},          {u"\\\\server\\share", false},
      {u"//?/C:/a", false},      {u"\\\\?", false},          {u"\\\\?a", false},
      {u"\\?\\\\a", false},      {u"a", false},              {u"", false},
  };
  for (const auto& c : cases) {
    // These rows have no names, so the path itself is printed, as UTF-8, on failure.
    EXPECT_EQ(has_device_prefix(wide(c.path)), c.device) << utf8_from_utf16(wide(c.path));
  }
}

// A path rooted at a drive letter gains \\?\, and a UNC path has its two leading backslashes
// replaced by \\?\UNC\, so \\server\share\b.dsk becomes \\?\UNC\server\share\b.dsk; an empty
// server, a drive-relative path or a digit before the colon is left unchanged.
TEST(WideNames, FullPathsGetTheirLongForm) {
  const PathCase cases[] = {
      {u"C:\\a\\b.dsk", u"\\\\?\\C:\\a\\b.dsk"},
      {u"z:\\", u"\\\\?\\z:\\"},
      {u"\\\\server\\share\\b.dsk", u"\\\\?\\UNC\\server\\share\\b.dsk"},
      {u"\\\\server", u"\\\\?\\UNC\\server"},
      {u"\\\\.x\\share", u"\\\\?\\UNC\\.x\\share"},  // a server, not a device
      // Already devices, or not a full path at all: left alone.
      {u"\\\\?\\C:\\a", u"\\\\?\\C:\\a"},
      {u"\\\\.\\NUL", u"\\\\.\\NUL"},
      {u"\\\\.", u"\\\\."},
      {u"\\\\?", u"\\\\?"},
      {u"\\\\\\a", u"\\\\\\a"},
      {u"C:", u"C:"},
      {u"C:a", u"C:a"},
      {u"1:\\a", u"1:\\a"},
      {u"", u""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(extended_length_path(wide(c.path)), wide(c.long_form))
        << utf8_from_utf16(wide(c.path));
  }
}

// A stand-in for GetFullPathNameW, with C:\cwd as the current folder, that
// counts its calls.
int full_path_calls = 0;
std::optional<WideString> fake_full_path(const WideString& name) {
  ++full_path_calls;
  // Gives one name no full path, and NUL the device path a full-path call gives it, so the cases
  // can check both.
  if (name == wide(u"no full path")) return std::nullopt;
  if (name == wide(u"NUL")) return wide(u"\\\\.\\NUL");
  // rfind from position 0 can match only at the start, so this is a test for a leading pair of
  // backslashes.
  if (name.rfind(wide(u"\\\\"), 0) == 0) return name;
  return wide(u"C:\\cwd\\") + name;
}

TEST(WideNames, AnOperandBecomesTheLongFormOfItsFullPath) {
  // The wide name expected where the operand holds a lone surrogate: it arrives as the single unit
  // HIGH.
  const std::u16string lone_high{u'a', HIGH, u'.', u'd', u's', u'k'};
  const struct {
    std::string name;
    std::string operand;
    std::optional<std::u16string> opened;
    int full_path_calls;
  } cases[] = {
      {"relative", "a.dsk", u"\\\\?\\C:\\cwd\\a.dsk", 1},
      {"in Cyrillic", "Дискета.dsk", u"\\\\?\\C:\\cwd\\Дискета.dsk", 1},
      {"with a surrogate alone", "a\xED\xA0\xBD.dsk", u"\\\\?\\C:\\cwd\\" + lone_high, 1},
      {"UNC", "\\\\server\\share\\a.dsk", u"\\\\?\\UNC\\server\\share\\a.dsk", 1},
      {"a device name", "NUL", u"\\\\.\\NUL", 1},
      {"with \\\\?\\", "\\\\?\\C:\\x\\..\\a.dsk", u"\\\\?\\C:\\x\\..\\a.dsk", 0},
      {"with \\\\.\\", "\\\\.\\COM1", u"\\\\.\\COM1", 0},
      {"with \\??\\", "\\??\\C:\\a.dsk", u"\\??\\C:\\a.dsk", 0},
      {"without a full path", "no full path", std::nullopt, 1},
      {"not UTF-8", "a\xC0\xAF.dsk", std::nullopt, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The counter is global, so it is reset for each row.
    full_path_calls = 0;
    const std::optional<WideString> opened = name_to_open(c.operand, fake_full_path);
    // ASSERT returns from the whole test when presence differs, so *opened below is never read
    // from an empty optional.
    ASSERT_EQ(opened.has_value(), c.opened.has_value());
    if (opened) {
      EXPECT_EQ(*opened, wide(*c.opened));
    }
    EXPECT_EQ(full_path_calls, c.full_path_calls);
  }
}

}  // namespace
}  // namespace savtools

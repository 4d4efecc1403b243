// File names as users give them: paths past Windows' classic limit of 260
// characters, spelled in each of the ways Windows knows, and names in
// other scripts than Latin.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "support/program_test.hpp"

namespace savtools::testing {
namespace {

namespace fs = std::filesystem;

// Folders nested deep enough that a file in them is past 260 characters
// even relative to the working directory (276 here), while each name stays
// within the 255 bytes that Linux allows one.
const std::string DEEP = std::string(100, 'd') + "/" + std::string(100, 'e') + "/";
const std::string LONG_IMAGE = DEEP + std::string(70, 'i') + ".dsk";
const std::string LONG_SAV = DEEP + std::string(70, 's') + ".sav";
const std::string LONG_BLANK = DEEP + std::string(70, 'b') + ".dsk";

enum class Spelling {
  relative,    // to the working directory
  absolute,    // /tmp/... on Linux; Z:\tmp\... under Wine, whose drive Z: is the Linux root
  device,      // \\?\Z:\tmp\...
  unc,         // \\server\share\...
  device_unc,  // \\?\UNC\server\share\...
};

std::string spelling_name(Spelling spelling) {
  switch (spelling) {
    case Spelling::relative: return "relative";
    case Spelling::absolute: return "absolute";
    case Spelling::device: return "device";
    case Spelling::unc: return "unc";
    case Spelling::device_unc: return "device_unc";
  }
  return "unknown";
}

// Names the parameter in gtest's and ctest's lists.
void PrintTo(Spelling spelling, std::ostream* out) { *out << spelling_name(spelling); }

std::string backslashed(std::string path) {
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return path;
}

// Wine finds \\server\share as the folder dosdevices/unc/server/share in
// its prefix, so a link there shares a folder for as long as it lives.
class WineShare {
 public:
  // The prefix's dosdevices folder, when there is one to share in.
  static std::optional<fs::path> dosdevices() {
    const char* prefix = std::getenv("WINEPREFIX");
    const char* home = std::getenv("HOME");
    const fs::path folder = prefix != nullptr ? fs::path(prefix)
                            : home != nullptr ? fs::path(home) / ".wine"
                                              : fs::path();
    if (folder.empty() || !fs::is_directory(folder / "dosdevices")) return std::nullopt;
    return folder / "dosdevices";
  }

  WineShare(const fs::path& dosdevices, const fs::path& shared)
      : server_("savtools" + std::to_string(::getpid())),
        server_folder_(dosdevices / "unc" / server_) {
    fs::create_directories(server_folder_);
    fs::create_directory_symlink(shared, server_folder_ / "share");
  }
  ~WineShare() {
    std::error_code ignored;
    fs::remove_all(server_folder_, ignored);  // the link, not what it shares
  }
  WineShare(const WineShare&) = delete;
  WineShare& operator=(const WineShare&) = delete;

  // \\server\share\ (the form with \\?\UNC\ drops the leading \\).
  std::string root() const { return "\\\\" + server_ + "\\share\\"; }

 private:
  std::string server_;
  fs::path server_folder_;
};

class LongNameTest : public ProgramTest {
 protected:
  // Readies a spelling; says why it cannot be tried here, or nothing when
  // it can.
  std::optional<std::string> make_available(Spelling spelling) {
    const bool windows_only = spelling == Spelling::device || spelling == Spelling::unc ||
                              spelling == Spelling::device_unc;
    if (windows_only && !windows_programs()) {
      return spelling_name(spelling) + ": \\\\?\\ and UNC paths are Windows spellings";
    }
    if (spelling == Spelling::unc || spelling == Spelling::device_unc) {
      if (!share_) {
        const std::optional<fs::path> dosdevices = WineShare::dosdevices();
        if (!dosdevices) return "no Wine prefix to map a UNC share in";
        share_.emplace(*dosdevices, dir.path());
      }
    }
    return std::nullopt;
  }

  // A path relative to the scratch directory, spelled as asked.
  std::string spell(Spelling spelling, const std::string& relative) const {
    switch (spelling) {
      case Spelling::relative:
        return relative;
      case Spelling::absolute:
        return windows_programs() ? "Z:" + backslashed(file(relative).string())
                                  : file(relative).string();
      case Spelling::device:
        return "\\\\?\\" + spell(Spelling::absolute, relative);
      case Spelling::unc:
        return share_->root() + backslashed(relative);
      case Spelling::device_unc:
        return "\\\\?\\UNC\\" + share_->root().substr(2) + backslashed(relative);
    }
    return relative;
  }

  void SetUp() override { fs::create_directories(file(DEEP)); }

 private:
  std::optional<WineShare> share_;
};

class LongPathTest : public LongNameTest, public ::testing::WithParamInterface<Spelling> {};

// Both programs, with both operands past 260 characters, make the same
// bytes as with short names.
TEST_P(LongPathTest, BothProgramsConvertThroughIt) {
  if (const auto reason = make_available(GetParam())) GTEST_SKIP() << *reason;
  const std::string image_name = spell(GetParam(), LONG_IMAGE);
  const std::string sav_name = spell(GetParam(), LONG_SAV);
  const std::string blank_name = spell(GetParam(), LONG_BLANK);
  for (const auto& name : {image_name, sav_name, blank_name}) ASSERT_GT(name.size(), 260U);

  const Bytes image = image_of(1440);
  put(LONG_IMAGE, image);
  expect_run(run(img2log_path(), {image_name, sav_name}), 0, "");
  EXPECT_TRUE(get(LONG_SAV) == captured_sav(image, 1440));
  put(LONG_BLANK, Bytes(737280, '\0'));
  expect_run(run(log2img_path(), {sav_name, blank_name}), 0, "");
  EXPECT_TRUE(get(LONG_BLANK) == image);
}

INSTANTIATE_TEST_SUITE_P(Spellings, LongPathTest,
                         ::testing::Values(Spelling::relative, Spelling::absolute,
                                           Spelling::device, Spelling::unc,
                                           Spelling::device_unc),
                         [](const auto& row) { return spelling_name(row.param); });

using SpellingPair = std::pair<Spelling, Spelling>;

class LongSameFileTest : public LongNameTest,
                         public ::testing::WithParamInterface<SpellingPair> {};

// One long file named in two spellings is one file.  Each spelling is
// first shown to reach it, the first as an input and the second as an
// output in both programs' modes, so that the refusal cannot come from a
// name that opens nothing.
TEST_P(LongSameFileTest, IsRefusedAndLeftAlone) {
  const auto [first_spelling, second_spelling] = GetParam();
  if (const auto reason = make_available(first_spelling)) GTEST_SKIP() << *reason;
  if (const auto reason = make_available(second_spelling)) GTEST_SKIP() << *reason;
  const std::string first = spell(first_spelling, LONG_SAV);
  const std::string second = spell(second_spelling, LONG_SAV);
  const Bytes sav = record(0, sector_of(1)) + record(1, sector_of(2));
  const Bytes image = image_of(1440);

  put(LONG_SAV, sav);
  put("disk.dsk", image_of(2));
  expect_run(run(log2img_path(), {first, "disk.dsk"}), 0, "");
  EXPECT_TRUE(get("disk.dsk") == sector_of(1) + sector_of(2));
  put("one.sav", record(2, sector_of(3)));
  expect_run(run(log2img_path(), {"one.sav", second}), 0, "");
  EXPECT_TRUE(get(LONG_SAV) == sav.substr(0, 1024) + sector_of(3));
  put("image.dsk", image);
  expect_run(run(img2log_path(), {"image.dsk", second}), 0, "");
  EXPECT_TRUE(get(LONG_SAV) == captured_sav(image, 1440));

  put(LONG_SAV, sav);
  expect_run(run(log2img_path(), {first, second}), 1, "");
  EXPECT_TRUE(get(LONG_SAV) == sav);
  expect_run(run(img2log_path(), {first, second}), 1, "");
  EXPECT_TRUE(get(LONG_SAV) == sav);
}

INSTANTIATE_TEST_SUITE_P(
    Spellings, LongSameFileTest,
    ::testing::Values(SpellingPair{Spelling::relative, Spelling::absolute},
                      SpellingPair{Spelling::absolute, Spelling::device},
                      SpellingPair{Spelling::device, Spelling::relative},
                      SpellingPair{Spelling::unc, Spelling::absolute},
                      SpellingPair{Spelling::device_unc, Spelling::unc}),
    [](const auto& row) {
      return spelling_name(row.param.first) + "_and_" + spelling_name(row.param.second);
    });

// Names in scripts other than Latin, for every operand of both programs;
// the last case's names lie beyond the Basic Multilingual Plane, two
// UTF-16 units each.  On Windows the programs take them in UTF-16, so that
// they work whatever the ANSI code page; under Wine the tests set a UTF-8
// locale, through which Wine hands the names over.  Such a name given
// twice is still one file.
using ScriptNameTest = ProgramTest;

TEST_F(ScriptNameTest, NamesInOtherScriptsWorkForEveryOperand) {
  struct Case {
    std::string script, image, sav, blank;
  } const cases[] = {
      {"Cyrillic", "Дискета №1.dsk", "Сохранение игры.sav", "Пустая дискета.dsk"},
      {"Chinese", "软盘一.dsk", "游戏存档.sav", "空白软盘.dsk"},
      {"Japanese", "ゲーム ディスク.dsk", "セーブ.sav", "空のディスク.dsk"},
      {"Korean", "게임 디스크.dsk", "저장 파일.sav", "빈 디스크.dsk"},
      {"CJK Extension B", "𠮷野家.dsk", "𩸽の記録.sav", "𠀋.dsk"},
  };
  const Bytes image = image_of(1440);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    put(c.image, image);
    expect_run(run(img2log_path(), {c.image, c.sav}), 0, "");
    put(c.blank, Bytes(737280, '\0'));
    expect_run(run(log2img_path(), {c.sav, c.blank}), 0, "");
    for (const auto& program : {log2img_path(), img2log_path()}) {
      expect_run(run(program, {c.image, "./" + c.image}), 1, "");
    }
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir.path())) {
      names.insert(entry.path().filename().string());
    }
    ASSERT_EQ(names, (std::set<std::string>{c.image, c.sav, c.blank}));
    EXPECT_TRUE(get(c.image) == image);
    EXPECT_TRUE(get(c.sav) == captured_sav(image, 1440));
    EXPECT_TRUE(get(c.blank) == image);
    for (const auto& name : names) fs::remove(file(name));
  }
}

}  // namespace
}  // namespace savtools::testing

// ctest shows no output of a skipped test, so each skip leaves a note with
// its reason in SKIP_NOTES_DIR, which ctest prints after the run
// (show_skip_notes.cmake).  The note's file name is the test's name, with
// the slashes of parameterized tests written as %2F.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

namespace {

class SkipNoteWriter : public ::testing::EmptyTestEventListener {
  // The name is kept here because gtest reports results while holding the
  // lock that current_test_info() takes.
  void OnTestStart(const ::testing::TestInfo& test) override {
    name_.clear();
    for (const char c : std::string(test.test_suite_name()) + "." + test.name()) {
      if (c == '/') {
        name_ += "%2F";
      } else {
        name_ += c;
      }
    }
  }

  void OnTestPartResult(const ::testing::TestPartResult& result) override {
    if (!result.skipped()) return;
    const std::filesystem::path dir = SKIP_NOTES_DIR;
    std::error_code error;
    std::filesystem::create_directories(dir, error);
    std::ofstream note(dir / name_);
    note << result.message() << '\n';
    note.close();
    // A lost note loses only the explanation; the test is still skipped.
    if (error || !note) std::cerr << "cannot leave a skip note in " << dir << '\n';
  }

  std::string name_;
};

// gtest_main runs the tests after every static initializer.
const bool skip_notes_kept = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new SkipNoteWriter);
  return true;
}();

}  // namespace

// Every I/O call of the conversions is made to fail in turn, alone and
// from then on, and what is left is checked: status 0 only when the output
// is exactly right, otherwise status 1 with the message that fits the
// failure, and an output that holds what the records before the failure
// made of it and nothing else.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <iostream>
#include <utility>
#include <vector>

#include "faulty_calls.hpp"
#include "savtools/apply_sav_file.hpp"
#include "savtools/make_diff_sav.hpp"
#include "savtools/make_sav_file.hpp"
#include "support/files.hpp"
#include "support/messages.hpp"

namespace savtools::testing {
namespace {

using fault::SystemCall;

struct Record {
  std::uint32_t sector;
  Bytes data;
};

Bytes sav_of(const std::vector<Record>& records) {
  Bytes sav;
  for (const auto& r : records) sav += record(r.sector, r.data);
  return sav;
}

// The image after the first `count` records, applied one by one.
Bytes applied(Bytes image, const std::vector<Record>& records, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    image = with_sector(std::move(image), records[i].sector, records[i].data);
  }
  return image;
}

struct Result {
  int status;
  std::string err;
  bool reached;  // the plan's failure happened at least once
};

// Runs a conversion under a plan, with its stderr captured, and leaves the
// system calls working again.
Result run_planned(const fault::Plan& plan, int (*routine)(const char*, const char*),
                   const std::filesystem::path& in, const std::filesystem::path& out) {
  fault::set_plan(plan);
  ::testing::internal::CaptureStderr();
  const int status = routine(in.c_str(), out.c_str());
  std::string err = ::testing::internal::GetCapturedStderr();
  const bool reached = fault::plan_reached();
  fault::set_plan({});
  return {status, std::move(err), reached};
}

// The same for diff2log's routine: two images, then the sav file.
Result run_planned(const fault::Plan& plan,
                   int (*routine)(const char*, const char*, const char*),
                   const std::filesystem::path& old_image, const std::filesystem::path& new_image,
                   const std::filesystem::path& out) {
  fault::set_plan(plan);
  ::testing::internal::CaptureStderr();
  const int status = routine(old_image.c_str(), new_image.c_str(), out.c_str());
  std::string err = ::testing::internal::GetCapturedStderr();
  const bool reached = fault::plan_reached();
  fault::set_plan({});
  return {status, std::move(err), reached};
}

// The message must fit the call that failed; no message only where a file
// could not be opened or told apart from the other.  A sav file whose
// length cannot be told cannot be read to its end, and a sav file that
// cannot be emptied cannot be written.  Only two failures may go
// unreported: the close of an input (the first INPUTS closes), through
// which nothing was written, and a name that could not be looked up
// before opening, which the opened files' comparison stands in for.
void expect_status_fits(const Result& outcome, const fault::Plan& plan, int inputs = 1) {
  const SystemCall failed = *plan.failing;
  if (outcome.status == 0) {
    EXPECT_EQ(outcome.err, "");
    if (outcome.reached) {
      const bool input_close =
          failed == SystemCall::close && plan.nth <= inputs && !plan.from_then_on;
      EXPECT_TRUE(input_close || failed == SystemCall::stat) << "a failure was reported as success";
    }
    return;
  }
  ASSERT_EQ(outcome.status, 1);
  if (outcome.err == READ_ERROR_LINE) {
    EXPECT_TRUE(failed == SystemCall::read || failed == SystemCall::fstat);
  } else if (outcome.err == WRITE_ERROR_LINE) {
    EXPECT_TRUE(failed == SystemCall::write || failed == SystemCall::pwrite ||
                failed == SystemCall::fdatasync || failed == SystemCall::fstat ||
                failed == SystemCall::ftruncate || failed == SystemCall::close);
  } else {
    EXPECT_EQ(outcome.err, "");
    EXPECT_TRUE(failed == SystemCall::open || failed == SystemCall::fstat);
  }
}

class FaultInjection : public ::testing::Test {
 protected:
  void TearDown() override { fault::set_plan({}); }

  // Runs `attempt` for every call kind and every N until a run completes
  // without reaching its Nth call (`attempt` tells whether it did); returns
  // how many fault points it covered.
  template <typename Attempt>
  int sweep(Attempt attempt) {
    int points = 0;
    for (const SystemCall call : fault::ALL_CALLS) {
      for (const bool from_then_on : {false, true}) {
        for (int nth = 1;; ++nth) {
          SCOPED_TRACE(std::string(fault::name_of(call)) + " #" + std::to_string(nth) +
                       (from_then_on ? " and on" : ""));
          fault::Plan plan;
          plan.failing = call;
          plan.nth = nth;
          plan.from_then_on = from_then_on;
          if (!attempt(plan)) break;
          ++points;
        }
      }
    }
    return points;
  }

  ScratchDir dir;
};

// A few records in mixed order, a repeated sector, one past the end, a
// run longer than one read and one write, and stray bytes at the end.
std::vector<Record> log2img_records() {
  std::vector<Record> records = {{4, sector_of(1)}, {1, sector_of(2)}, {4, sector_of(3)}};
  for (std::uint32_t s = 20; s < 320; ++s) records.push_back({s, sector_of(s)});
  records.push_back({9, sector_of(4)});
  records.push_back({0, sector_of(5)});
  return records;
}

void expect_log2img_result(const Result& outcome, const Bytes& before,
                           const std::vector<Record>& records, const Bytes& after) {
  if (outcome.status == 0) {
    EXPECT_TRUE(after == applied(before, records, records.size()));
    return;
  }
  // Records take effect in file order, so a failure leaves the image as
  // some prefix of the records made it.
  bool is_prefix = false;
  for (std::size_t k = 0; k <= records.size() && !is_prefix; ++k) {
    is_prefix = after == applied(before, records, k);
  }
  EXPECT_TRUE(is_prefix) << "the image holds bytes no prefix of the records gives";
}

TEST_F(FaultInjection, Log2imgSurvivesEveryFailingCall) {
  const Bytes before = image_of(6);
  const auto records = log2img_records();
  write_bytes(dir / "in.sav", sav_of(records) + "xy");
  const int points = sweep([&](const fault::Plan& plan) {
    write_bytes(dir / "disk.dsk", before);
    const Result outcome = run_planned(plan, apply_sav_file, dir / "in.sav", dir / "disk.dsk");
    expect_status_fits(outcome, plan);
    expect_log2img_result(outcome, before, records, read_bytes(dir / "disk.dsk"));
    return outcome.reached;
  });
  std::cout << "log2img: " << points << " fault points\n";
  EXPECT_GT(points, 20);
}

// A sav file that could not be emptied is left as it was; otherwise it is
// the start of the right one, or, where a file could not be opened, the
// old one or a new empty one.
void expect_sav_result(const Result& outcome, const fault::Plan& plan, const Bytes& full_sav,
                       const Bytes& old_sav, const Bytes& sav) {
  const bool not_emptied =
      *plan.failing == SystemCall::ftruncate || *plan.failing == SystemCall::fstat;
  if (outcome.status == 0) {
    EXPECT_TRUE(sav == full_sav);
  } else if (outcome.err.empty()) {
    EXPECT_TRUE(sav == old_sav || sav.empty());
  } else if (!(not_emptied && sav == old_sav)) {
    EXPECT_TRUE(full_sav.starts_with(sav)) << "the sav file is not a prefix of the right one";
  }
}

TEST_F(FaultInjection, Img2logSurvivesEveryFailingCall) {
  const Bytes image = image_of(1440);
  const Bytes full_sav = captured_sav(image, 1440);
  write_bytes(dir / "disk.dsk", image);
  const Bytes old_sav = "an older sav file";
  const int points = sweep([&](const fault::Plan& plan) {
    write_bytes(dir / "out.sav", old_sav);
    const Result outcome = run_planned(plan, make_sav_file, dir / "disk.dsk", dir / "out.sav");
    expect_status_fits(outcome, plan);
    expect_sav_result(outcome, plan, full_sav, old_sav, read_bytes(dir / "out.sav"));
    EXPECT_TRUE(read_bytes(dir / "disk.dsk") == image);
    return outcome.reached;
  });
  std::cout << "img2log: " << points << " fault points\n";
  EXPECT_GT(points, 20);
}

// A pair of images three blocks long that differ in a few sectors, among
// them both ends of a block, and a new image longer than the old one, so
// that the sav file is written in several pieces.
struct ImagePair {
  Bytes old_image, new_image, sav;
};

ImagePair image_pair() {
  ImagePair pair;
  pair.old_image = image_of(600);
  pair.new_image = pair.old_image;
  for (const std::uint32_t s : {3U, 255U, 256U}) {
    pair.new_image = with_sector(std::move(pair.new_image), s, sector_of(s));
    pair.sav += record(s, sector_of(s));
  }
  for (std::uint32_t s = 600; s < 640; ++s) {
    pair.new_image += sector_of(s);
    pair.sav += record(s, sector_of(s));
  }
  return pair;
}

TEST_F(FaultInjection, Diff2logSurvivesEveryFailingCall) {
  const ImagePair pair = image_pair();
  write_bytes(dir / "old.dsk", pair.old_image);
  write_bytes(dir / "new.dsk", pair.new_image);
  const Bytes old_sav = "an older sav file";
  const int points = sweep([&](const fault::Plan& plan) {
    write_bytes(dir / "out.sav", old_sav);
    const Result outcome =
        run_planned(plan, make_diff_sav, dir / "old.dsk", dir / "new.dsk", dir / "out.sav");
    expect_status_fits(outcome, plan, 2);
    expect_sav_result(outcome, plan, pair.sav, old_sav, read_bytes(dir / "out.sav"));
    EXPECT_TRUE(read_bytes(dir / "old.dsk") == pair.old_image);
    EXPECT_TRUE(read_bytes(dir / "new.dsk") == pair.new_image);
    return outcome.reached;
  });
  std::cout << "diff2log: " << points << " fault points\n";
  EXPECT_GT(points, 20);
}

// Status 0 means the output is on its device: it is synced before it is
// closed, and a failure of either is a write error.  The close of the
// output is the one after the inputs': img2log's and diff2log's sav files
// are made afresh each time, so none is read back first.
TEST_F(FaultInjection, TheOutputIsSyncedAndClosedOrItIsAWriteError) {
  write_bytes(dir / "in.sav", sav_of(log2img_records()));
  write_bytes(dir / "whole.dsk", image_of(1440));
  const ImagePair pair = image_pair();
  write_bytes(dir / "old.dsk", pair.old_image);
  write_bytes(dir / "new.dsk", pair.new_image);
  struct Case {
    std::string name;
    SystemCall call;
    int nth;
    int error;
    int status;
  } const cases[] = {
      {"the sync fails", SystemCall::fdatasync, 1, EIO, 1},
      {"the sync finds no space at write-back", SystemCall::fdatasync, 1, ENOSPC, 1},
      {"the sync is interrupted and made again", SystemCall::fdatasync, 1, EINTR, 0},
      {"the output's close fails", SystemCall::close, 2, EIO, 1},
      {"the output's close is interrupted", SystemCall::close, 2, EINTR, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fault::Plan plan;
    plan.failing = c.call;
    plan.nth = c.nth;
    plan.error = c.error;
    const std::string err = c.status == 0 ? "" : WRITE_ERROR_LINE;

    write_bytes(dir / "disk.dsk", image_of(6));
    const Result applied_outcome =
        run_planned(plan, apply_sav_file, dir / "in.sav", dir / "disk.dsk");
    EXPECT_TRUE(applied_outcome.reached) << "log2img made no such call";
    std::filesystem::remove(dir / "out.sav");
    const Result made_outcome =
        run_planned(plan, make_sav_file, dir / "whole.dsk", dir / "out.sav");
    EXPECT_TRUE(made_outcome.reached) << "img2log made no such call";

    EXPECT_EQ(applied_outcome.status, c.status);
    EXPECT_EQ(applied_outcome.err, err);
    EXPECT_EQ(made_outcome.status, c.status);
    EXPECT_EQ(made_outcome.err, err);

    // diff2log closes two images before its output.
    if (c.call == SystemCall::close) ++plan.nth;
    std::filesystem::remove(dir / "out.sav");
    const Result diff_outcome =
        run_planned(plan, make_diff_sav, dir / "old.dsk", dir / "new.dsk", dir / "out.sav");
    EXPECT_TRUE(diff_outcome.reached) << "diff2log made no such call";
    EXPECT_EQ(diff_outcome.status, c.status);
    EXPECT_EQ(diff_outcome.err, err);
  }
}

// Through overlayfs, FUSE or a network file system two names of one file
// can show two identities, and the image is then the sav file too.  It is
// read before the sav file is emptied, so an image of 720 KB or less
// survives in the sav file written over it, and log2img rebuilds the image
// from it.  A longer image would lose its sectors past 720 KB: the sav
// file, as long as the image and starting with the bytes read, is left as
// it was.
TEST_F(FaultInjection, AnImageGivenAsItsOwnSavFileIsNeverLostUncaptured) {
  const Bytes image = image_of(2880, 5);
  struct Case {
    std::string name;
    std::uint32_t sectors;
    int status;
    std::string err;
    bool replaced;
  } const cases[] = {
      {"a whole image", 1440, 0, "", true},
      {"a short image", 1000, 1, READ_ERROR_LINE, true},
      {"a longer image", 2880, 1, "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes original = image.substr(0, std::size_t{c.sectors} * 512);
    write_bytes(dir / "disk.dsk", original);
    fault::Plan plan;
    plan.disguise_files = true;
    const Result made = run_planned(plan, make_sav_file, dir / "disk.dsk", dir / "disk.dsk");
    EXPECT_EQ(made.status, c.status);
    EXPECT_EQ(made.err, c.err);
    if (!c.replaced) {
      EXPECT_TRUE(read_bytes(dir / "disk.dsk") == original);
      continue;
    }
    EXPECT_TRUE(read_bytes(dir / "disk.dsk") == captured_sav(image, c.sectors));
    write_bytes(dir / "rebuilt.dsk", Bytes(original.size(), '\0'));
    const Result rebuilt = run_planned({}, apply_sav_file, dir / "disk.dsk", dir / "rebuilt.dsk");
    EXPECT_EQ(rebuilt.status, 0);
    EXPECT_TRUE(read_bytes(dir / "rebuilt.dsk") == original);
  }
}

// Whatever call fails while img2log tells whether a longer image may be
// its own sav file, the image is never emptied.
TEST_F(FaultInjection, ALongerImageGivenAsItsOwnSavFileSurvivesEveryFailingCall) {
  const Bytes image = image_of(2880, 5);
  const int points = sweep([&](fault::Plan plan) {
    write_bytes(dir / "disk.dsk", image);
    plan.disguise_files = true;
    const Result outcome = run_planned(plan, make_sav_file, dir / "disk.dsk", dir / "disk.dsk");
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.err, "");
    EXPECT_TRUE(read_bytes(dir / "disk.dsk") == image) << "the image was not left as it was";
    return outcome.reached;
  });
  EXPECT_GT(points, 10);
}

// Through such a layer diff2log's sav file can be one of its images.  Each
// image's first 256 sectors are read before the sav file is emptied: an
// image shorter than that is read whole by then, and what is written over
// it is its difference from the other; a longer one is left as it was,
// and so is one of exactly 256 sectors, whose end is not known until it
// is read again, which would read the records written over it.
TEST_F(FaultInjection, AnImageGivenAsTheDiffsSavFileIsNeverLost) {
  const Bytes small = image_of(200);
  const Bytes large = image_of(600);
  const Bytes small_changed = with_sector(small, 5, sector_of(1));
  const Bytes large_changed = with_sector(large, 5, sector_of(1));
  const Bytes block = image_of(256, 3);
  Bytes past_small = record(5, sector_of(1));
  for (std::uint32_t s = 200; s < 600; ++s) past_small += record(s, large.substr(std::size_t{s} * 512, 512));
  struct Case {
    std::string name;
    Bytes old_image, new_image;
    bool sav_is_new;
    Bytes sav;  // empty: left alone
  } const cases[] = {
      {"a small new image", large, small_changed, true, record(5, sector_of(1))},
      {"a small old image", small, large_changed, false, past_small},
      {"a longer new image", large, large_changed, true, ""},
      {"a longer old image", large, large_changed, false, ""},
      {"a new image of exactly 256 sectors", large, block, true, ""},
      {"an old image of exactly 256 sectors", block, large, false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    write_bytes(dir / "old.dsk", c.old_image);
    write_bytes(dir / "new.dsk", c.new_image);
    const auto sav = dir / (c.sav_is_new ? "new.dsk" : "old.dsk");
    fault::Plan plan;
    plan.disguise_files = true;
    const Result outcome = run_planned(plan, make_diff_sav, dir / "old.dsk", dir / "new.dsk", sav);
    EXPECT_EQ(outcome.err, "");
    if (c.sav.empty()) {
      EXPECT_EQ(outcome.status, 1);
      EXPECT_TRUE(read_bytes(dir / "old.dsk") == c.old_image);
      EXPECT_TRUE(read_bytes(dir / "new.dsk") == c.new_image);
    } else {
      EXPECT_EQ(outcome.status, 0);
      EXPECT_TRUE(read_bytes(sav) == c.sav);
      EXPECT_TRUE(read_bytes(dir / (c.sav_is_new ? "old.dsk" : "new.dsk")) ==
                  (c.sav_is_new ? c.old_image : c.new_image));
    }
  }
}

// Whatever call fails meanwhile, a longer image given as diff2log's sav
// file through such a layer is never emptied.
TEST_F(FaultInjection, ALongerImageGivenAsTheDiffsSavFileSurvivesEveryFailingCall) {
  const Bytes old_image = image_of(600);
  const Bytes new_image = with_sector(old_image, 5, sector_of(1));
  write_bytes(dir / "old.dsk", old_image);
  const int points = sweep([&](fault::Plan plan) {
    write_bytes(dir / "new.dsk", new_image);
    plan.disguise_files = true;
    const Result outcome =
        run_planned(plan, make_diff_sav, dir / "old.dsk", dir / "new.dsk", dir / "new.dsk");
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.err, "");
    EXPECT_TRUE(read_bytes(dir / "new.dsk") == new_image) << "the image was not left as it was";
    return outcome.reached;
  });
  EXPECT_GT(points, 10);
}

// Given as its own image through such a layer, a sav file is read only as
// far as it reached when it was opened: a record past its end lengthens
// it, and what that adds is not read as records.
TEST_F(FaultInjection, ASavFileGivenAsItsOwnImageIsReadAsItWasWhenOpened) {
  std::vector<Record> records = {{400, sector_of(7)}};
  for (std::uint32_t s = 1; s < 300; ++s) records.push_back({s, sector_of(s)});
  const Bytes sav = sav_of(records);
  write_bytes(dir / "both", sav);
  fault::Plan plan;
  plan.disguise_files = true;
  const Result applied_outcome = run_planned(plan, apply_sav_file, dir / "both", dir / "both");
  EXPECT_EQ(applied_outcome.status, 0);
  EXPECT_EQ(applied_outcome.err, "");
  EXPECT_TRUE(read_bytes(dir / "both") == applied(sav, records, records.size()));
}

// Interrupted calls and short transfers are continued, never reported.
TEST_F(FaultInjection, InterruptionsAndShortTransfersChangeNothing) {
  const Bytes before = image_of(6);
  const auto records = log2img_records();
  write_bytes(dir / "in.sav", sav_of(records) + "x");
  const Bytes image = image_of(1440, 3);
  write_bytes(dir / "whole.dsk", image);
  const ImagePair pair = image_pair();
  write_bytes(dir / "old.dsk", pair.old_image);
  write_bytes(dir / "new.dsk", pair.new_image);
  struct Case {
    bool interrupt;
    std::size_t max_transfer;
  } const cases[] = {{true, 0}, {false, 1}, {false, 7}, {false, 513}, {true, 100}};
  for (const auto& c : cases) {
    // Streamed rather than added up: GCC 12 warns wrongly (-Wrestrict) about
    // a literal plus a temporary string when building for 32-bit ARM.
    SCOPED_TRACE(::testing::Message() << "interrupt " << c.interrupt << ", at most "
                                      << c.max_transfer << " bytes a call");
    fault::Plan plan;
    plan.interrupt_first = c.interrupt;
    plan.max_transfer = c.max_transfer;

    write_bytes(dir / "disk.dsk", before);
    const Result applied_outcome =
        run_planned(plan, apply_sav_file, dir / "in.sav", dir / "disk.dsk");
    const Result made_outcome =
        run_planned(plan, make_sav_file, dir / "whole.dsk", dir / "out.sav");

    EXPECT_EQ(applied_outcome.status, 0);
    EXPECT_EQ(applied_outcome.err, "");
    EXPECT_TRUE(read_bytes(dir / "disk.dsk") == applied(before, records, records.size()));
    EXPECT_EQ(made_outcome.status, 0);
    EXPECT_EQ(made_outcome.err, "");
    EXPECT_TRUE(read_bytes(dir / "out.sav") == captured_sav(image, 1440));

    const Result diff_outcome =
        run_planned(plan, make_diff_sav, dir / "old.dsk", dir / "new.dsk", dir / "diff.sav");
    EXPECT_EQ(diff_outcome.status, 0);
    EXPECT_EQ(diff_outcome.err, "");
    EXPECT_TRUE(read_bytes(dir / "diff.sav") == pair.sav);
  }
}

}  // namespace
}  // namespace savtools::testing

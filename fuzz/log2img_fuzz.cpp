// Fuzz target for log2img: runs apply_sav_file on an image and a sav file
// made from the input and checks the result against a model of the image.
//
// The input:
//   bytes 0-1  length of the original image, little-endian (0 to 65,535)
//   byte 2     seed of the original image's bytes
//   byte 3     how the routine is called (low two bits): 1 gives both
//              operands as links of one file, 2 names a missing image,
//              anything else is a normal call
//   byte 4     copies of the records, less one
//   the rest   the body: whole 516-byte records, then 0 to 515 stray bytes
// The sav file is the body's records once per copy, each copy's sector
// numbers moved on by the body's record count (so one record becomes a run
// of consecutive sectors), then the stray bytes.
//
// Sector numbers are arbitrary, so the image may become a sparse file of
// up to 2 TiB.  The check reads the first MiB of it, the named sectors and
// their neighbours, and its length; never the whole file.  How many
// distinct sectors an input can name is bounded by capping the records.
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "fuzz_support.hpp"
#include "savtools/apply_sav_file.hpp"
#include "savtools/outcome.hpp"
#include "savtools/sav_format.hpp"

namespace savtools::fuzz {
namespace {

constexpr std::size_t HEADER_BYTES = 5;
constexpr std::size_t MAX_RECORDS = 2048;
// Below this offset every byte of the image is checked.
constexpr std::uint64_t DENSE_BYTES = std::uint64_t{1} << 20;

struct Case {
  std::vector<std::byte> image;
  std::vector<std::byte> sav;
  RoutineCall call = RoutineCall::normal;
};

std::uint32_t sector_of(std::span<const std::byte> record) {
  return decode_sector_number(record.first<HEADER_SIZE>());
}

Case make_case(std::span<const std::byte> input) {
  Case made;
  const auto at = [&](std::size_t i) { return std::to_integer<std::size_t>(input[i]); };
  const std::size_t image_length = at(0) | (at(1) << 8U);
  const std::size_t seed = at(2);
  made.call = routine_call_of(input[3]);
  made.image.resize(image_length);
  for (std::size_t i = 0; i < image_length; ++i) {
    // Never zero, so that a gap the routine should leave as zeros cannot
    // pass for original bytes.
    made.image[i] = static_cast<std::byte>(((i * 131U) + (i >> 9U) + seed * 17U) | 1U);
  }

  const auto body = input.subspan(HEADER_BYTES);
  const std::size_t body_records = body.size() / RECORD_SIZE;
  std::size_t copies = at(4) + 1U;
  if (body_records > 0) copies = std::min(copies, MAX_RECORDS / body_records);
  const auto records = body.first(body_records * RECORD_SIZE);
  const auto stray = body.subspan(records.size());

  made.sav.reserve(copies * records.size() + stray.size());
  for (std::size_t copy = 0; copy < copies; ++copy) {
    const auto shift = static_cast<std::uint32_t>(copy * body_records);
    for (std::size_t i = 0; i < body_records; ++i) {
      const auto record = records.subspan(i * RECORD_SIZE, RECORD_SIZE);
      const std::size_t start = made.sav.size();
      made.sav.insert(made.sav.end(), record.begin(), record.end());
      encode_sector_number(sector_of(record) + shift,
                           std::span(made.sav).subspan(start).first<HEADER_SIZE>());
    }
  }
  made.sav.insert(made.sav.end(), stray.begin(), stray.end());
  return made;
}

std::string describe(const char* what, std::uint64_t where) {
  return std::string(what) + " at byte " + std::to_string(where);
}

void check_normal_call(const Case& made, const ScratchDir& scratch) {
  const std::string sav_path = path_in(scratch, "sav");
  const std::string image_path = path_in(scratch, "image");
  if (!write_file(image_path, made.image) || !write_file(sav_path, made.sav)) {
    mismatch("cannot write the input files");
  }
  const RoutineResult result = run_captured(scratch, apply_sav_file, sav_path, image_path);

  // The model: later records win; the image only ever grows.
  std::map<std::uint32_t, std::span<const std::byte>> latest;
  const std::size_t whole = made.sav.size() / RECORD_SIZE;
  std::uint64_t expected_size = made.image.size();
  for (std::size_t i = 0; i < whole; ++i) {
    const auto record = std::span(made.sav).subspan(i * RECORD_SIZE, RECORD_SIZE);
    const std::uint32_t sector = sector_of(record);
    latest[sector] = record.subspan(HEADER_SIZE);
    expected_size = std::max(expected_size, sector_offset(sector) + SECTOR_SIZE);
  }
  const bool cut_short = made.sav.size() % RECORD_SIZE >= HEADER_SIZE;
  // A sav file of no whole number of records given an image of whole
  // records looks like the two files swapped: nothing is written.
  const bool swapped = made.sav.size() % RECORD_SIZE != 0 && !made.image.empty() &&
                       made.image.size() % RECORD_SIZE == 0;
  const bool fails = cut_short || swapped;

  expect(result.status == (fails ? STATUS_FAILURE : STATUS_OK),
         "status " + std::to_string(result.status));
  expect(result.message == (fails ? std::string(READ_ERROR) + "\n" : std::string()),
         "printed \"" + result.message + "\"");
  if (swapped) {
    const auto image = read_file(image_path);
    expect(image.has_value() && same_bytes(*image, made.image), "swapped: the image changed");
    return;
  }

  const auto size = file_size(image_path);
  expect(size.has_value(), "image gone");
  expect(*size == expected_size, "image is " + std::to_string(*size) + " bytes, expected " +
                                     std::to_string(expected_size));

  // The dense part: original bytes, zeros in the gap, and the records.
  std::vector<std::byte> model(static_cast<std::size_t>(std::min(expected_size, DENSE_BYTES)));
  std::ranges::copy(made.image, model.begin());
  for (const auto& [sector, data] : latest) {
    const std::uint64_t offset = sector_offset(sector);
    if (offset >= DENSE_BYTES) break;
    std::ranges::copy(data, model.begin() + static_cast<std::ptrdiff_t>(offset));
  }
  const auto dense = read_range(image_path, 0, model.size());
  expect(dense.has_value() && dense->size() == model.size(), "cannot read the image");
  if (!same_bytes(*dense, model)) mismatch(describe("wrong byte", first_difference(*dense, model)));

  // The sparse part: each named sector, and its unnamed neighbours (zeros:
  // they lie past the original image).
  const std::vector<std::byte> zeros(SECTOR_SIZE);
  const auto check_sector = [&](std::uint64_t sector, std::span<const std::byte> expected) {
    const std::uint64_t offset = sector * SECTOR_SIZE;
    const auto got = read_range(image_path, offset, SECTOR_SIZE);
    expect(got.has_value() && same_bytes(*got, expected),
           describe("wrong sector", offset));
  };
  for (const auto& [sector, data] : latest) {
    if (sector_offset(sector) < DENSE_BYTES) continue;
    check_sector(sector, data);
    for (const std::uint64_t neighbour : {std::uint64_t{sector} - 1, std::uint64_t{sector} + 1}) {
      const std::uint64_t offset = neighbour * SECTOR_SIZE;
      if (offset >= DENSE_BYTES && offset < expected_size &&
          !latest.contains(static_cast<std::uint32_t>(neighbour))) {
        check_sector(neighbour, zeros);
      }
    }
  }
}

// Given one file twice (here by two names), nothing may change.
void check_one_file(const Case& made, const ScratchDir& scratch) {
  const std::string sav_path = path_in(scratch, "sav");
  const std::string alias = path_in(scratch, "alias");
  if (!write_file(sav_path, made.sav) || ::link(sav_path.c_str(), alias.c_str()) != 0) {
    mismatch("cannot write the input files");
  }
  check_refused(run_captured(scratch, apply_sav_file, sav_path, alias), "one file twice");
  const auto after = read_file(sav_path);
  expect(after.has_value() && same_bytes(*after, made.sav), "one file twice: the file changed");
}

// A missing image is not created.
void check_missing_image(const Case& made, const ScratchDir& scratch) {
  const std::string sav_path = path_in(scratch, "sav");
  const std::string image_path = path_in(scratch, "image");
  if (!write_file(sav_path, made.sav)) mismatch("cannot write the input files");
  check_refused(run_captured(scratch, apply_sav_file, sav_path, image_path), "missing image");
  expect(!file_exists(image_path), "missing image: created");
}

}  // namespace

void check_input(std::span<const std::byte> input) {
  if (input.size() < HEADER_BYTES) return;
  check_case(make_case(input),
             Checks<Case>{check_normal_call, check_one_file, check_missing_image});
}

}  // namespace savtools::fuzz

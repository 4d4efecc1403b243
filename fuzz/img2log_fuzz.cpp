// Fuzz target for img2log: runs make_sav_file on an image made from the
// input and checks the sav file against the records a model expects.
//
// The input:
//   bytes 0-2  image length, little-endian, taken modulo 741,377 (so up to
//              4 KiB past the 1440 sectors that are captured)
//   byte 3     size of a stale sav file already there, in 4 KiB units
//              (0: none), which must not survive, unless it is longer than
//              what is read of the image and starts with it
//   byte 4     how the routine is called (low two bits): 1 gives both
//              operands as links of the image, 2 names a missing image,
//              anything else is a normal call
//   the rest   a pattern the image's bytes are made from
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "fuzz_support.hpp"
#include "savtools/make_sav_file.hpp"
#include "savtools/outcome.hpp"
#include "savtools/sav_format.hpp"

namespace savtools::fuzz {
namespace {

constexpr std::size_t HEADER_BYTES = 5;
constexpr std::size_t IMAGE_BYTES = std::size_t{IMAGE_SECTORS} * SECTOR_SIZE;
constexpr std::size_t MAX_IMAGE_BYTES = IMAGE_BYTES + 4096;
constexpr std::size_t STALE_UNIT = 4096;

struct Case {
  std::vector<std::byte> image;
  std::vector<std::byte> stale_sav;
  RoutineCall call = RoutineCall::normal;
};

Case make_case(std::span<const std::byte> input) {
  Case made;
  const auto at = [&](std::size_t i) { return std::to_integer<std::size_t>(input[i]); };
  const std::size_t length = (at(0) | (at(1) << 8U) | (at(2) << 16U)) % (MAX_IMAGE_BYTES + 1);
  made.stale_sav.assign(at(3) * STALE_UNIT, std::byte{0xEE});
  made.call = routine_call_of(input[4]);

  const auto pattern = input.subspan(HEADER_BYTES);
  made.image.resize(length);
  std::size_t next = 0;  // index into the pattern, without a division per byte
  for (std::size_t i = 0; i < length; ++i) {
    // Mixing in the sector number makes every sector differ, so a record
    // carrying the wrong sector's bytes shows.
    const std::size_t sector = i / SECTOR_SIZE;
    const auto mixed = static_cast<std::byte>((sector * 151U) ^ (sector >> 8U));
    made.image[i] = (pattern.empty() ? std::byte{0} : pattern[next]) ^ mixed;
    if (++next == pattern.size()) next = 0;
  }
  return made;
}

// One record per whole sector read, up to the 1440th.
std::vector<std::byte> model_sav(const std::vector<std::byte>& image) {
  const std::size_t whole = std::min(image.size() / SECTOR_SIZE, std::size_t{IMAGE_SECTORS});
  std::vector<std::byte> sav(whole * RECORD_SIZE);
  for (std::size_t k = 0; k < whole; ++k) {
    const auto record = std::span(sav).subspan(k * RECORD_SIZE).first<RECORD_SIZE>();
    encode_sector_number(static_cast<std::uint32_t>(k), record.first<HEADER_SIZE>());
    std::memcpy(record.subspan(HEADER_SIZE).data(), image.data() + k * SECTOR_SIZE, SECTOR_SIZE);
  }
  return sav;
}

std::string describe_difference(const std::vector<std::byte>& got,
                                const std::vector<std::byte>& expected) {
  return "sav file is " + std::to_string(got.size()) + " bytes, expected " +
         std::to_string(expected.size()) + "; first difference at byte " +
         std::to_string(first_difference(got, expected));
}

bool file_holds(const std::string& path, const std::vector<std::byte>& expected) {
  const auto bytes = read_file(path);
  return bytes.has_value() && same_bytes(*bytes, expected);
}

void write_inputs(const Case& made, const std::string& image_path, const std::string& sav_path) {
  const bool written =
      (made.call == RoutineCall::missing_image || write_file(image_path, made.image)) &&
      (made.stale_sav.empty() || write_file(sav_path, made.stale_sav));
  if (!written) mismatch("cannot write the input files");
}

// A stale sav file longer than what is read of the image and starting
// with it may be the image under another name: it is left alone.
bool may_hold_the_image(const Case& made) {
  const std::size_t read = std::min(made.image.size(), IMAGE_BYTES);
  return read > 0 && made.stale_sav.size() > read &&
         std::equal(made.image.begin(), made.image.begin() + static_cast<std::ptrdiff_t>(read),
                    made.stale_sav.begin());
}

void check_normal_call(const Case& made, const ScratchDir& scratch) {
  const std::string image_path = path_in(scratch, "image");
  const std::string sav_path = path_in(scratch, "sav");
  write_inputs(made, image_path, sav_path);
  const RoutineResult result = run_captured(scratch, make_sav_file, image_path, sav_path);

  if (may_hold_the_image(made)) {
    check_refused(result, "a sav file that starts with the image");
    expect(file_holds(sav_path, made.stale_sav), "a sav file that starts with the image changed");
    expect(file_holds(image_path, made.image), "the image changed");
    return;
  }
  const bool complete = made.image.size() >= IMAGE_BYTES;
  expect(result.status == (complete ? STATUS_OK : STATUS_FAILURE),
         "status " + std::to_string(result.status) + " for an image of " +
             std::to_string(made.image.size()) + " bytes");
  expect(result.message == (complete ? std::string() : std::string(READ_ERROR) + "\n"),
         "printed \"" + result.message + "\"");
  const auto sav = read_file(sav_path);
  expect(sav.has_value(), "no sav file");
  const std::vector<std::byte> expected = model_sav(made.image);
  if (!same_bytes(*sav, expected)) mismatch(describe_difference(*sav, expected));
  expect(file_holds(image_path, made.image), "the image changed");
}

// Given the image twice (here by two names), nothing may change.
void check_one_file(const Case& made, const ScratchDir& scratch) {
  const std::string image_path = path_in(scratch, "image");
  const std::string alias = path_in(scratch, "alias");
  if (!write_file(image_path, made.image) || ::link(image_path.c_str(), alias.c_str()) != 0) {
    mismatch("cannot write the input files");
  }
  check_refused(run_captured(scratch, make_sav_file, image_path, alias), "one file twice");
  expect(file_holds(image_path, made.image), "one file twice: the image changed");
}

// With no image, a sav file is neither made nor emptied.
void check_missing_image(const Case& made, const ScratchDir& scratch) {
  const std::string image_path = path_in(scratch, "image");
  const std::string sav_path = path_in(scratch, "sav");
  write_inputs(made, image_path, sav_path);
  check_refused(run_captured(scratch, make_sav_file, image_path, sav_path), "missing image");
  if (made.stale_sav.empty()) {
    expect(!file_exists(sav_path), "missing image: sav file created");
  } else {
    expect(file_holds(sav_path, made.stale_sav), "missing image: sav file changed");
  }
}

}  // namespace

void check_input(std::span<const std::byte> input) {
  if (input.size() < HEADER_BYTES) return;
  check_case(make_case(input),
             Checks<Case>{check_normal_call, check_one_file, check_missing_image});
}

}  // namespace savtools::fuzz

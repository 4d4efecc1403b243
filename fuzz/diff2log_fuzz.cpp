// Fuzz target for diff2log: runs make_diff_sav on a pair of images made
// from the input and checks the sav file against a model of the records,
// and what they make of the old image against the new one.
//
// The input:
//   bytes 0-2  old image length, little-endian, taken modulo 397,313 (three
//              blocks of 256 sectors that the routine compares at a time,
//              and 4 KiB more)
//   bytes 3-5  new image length, the same way
//   byte 6     size of a stale sav file already there, in 4 KiB units
//              (0: none), which must not survive, unless it is longer than
//              what is read of an image first (a block), or as long as a
//              whole block, and starts with it
//   byte 7     how the routine is called (low two bits): 1 gives the sav
//              file as a link of an image, 2 names a missing image,
//              anything else is a normal call; bit 2 picks the new image
//              (else the old) for those two; bit 3 makes the new image's
//              bytes past the old one's end zeros
//   byte 8     how many bytes of the new image are changed (edits)
//   the rest   a pattern that both images' bytes are made from; each edit
//              takes its offset from three of its bytes in turn
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "fuzz_support.hpp"
#include "savtools/make_diff_sav.hpp"
#include "savtools/outcome.hpp"
#include "savtools/sav_format.hpp"

namespace savtools::fuzz {
namespace {

constexpr std::size_t HEADER_BYTES = 9;
constexpr std::size_t BLOCK_BYTES = 256 * SECTOR_SIZE;
constexpr std::size_t MAX_IMAGE_BYTES = 3 * BLOCK_BYTES + 4096;
constexpr std::size_t STALE_UNIT = 4096;

struct Case {
  std::vector<std::byte> old_image;
  std::vector<std::byte> new_image;
  std::vector<std::byte> stale_sav;
  RoutineCall call = RoutineCall::normal;
  bool on_new = false;  // the image that a link or a missing name is of
};

Case make_case(std::span<const std::byte> input) {
  Case made;
  const auto at = [&](std::size_t i) { return std::to_integer<std::size_t>(input[i]); };
  const std::size_t old_length = (at(0) | (at(1) << 8U) | (at(2) << 16U)) % (MAX_IMAGE_BYTES + 1);
  const std::size_t new_length = (at(3) | (at(4) << 8U) | (at(5) << 16U)) % (MAX_IMAGE_BYTES + 1);
  made.stale_sav.assign(at(6) * STALE_UNIT, std::byte{0xEE});
  made.call = routine_call_of(input[7]);
  made.on_new = (at(7) & 4U) != 0;
  const bool zero_tail = (at(7) & 8U) != 0;
  const std::size_t edits = at(8);

  const auto pattern = input.subspan(HEADER_BYTES);
  // Mixing in the sector number makes every sector differ, so a record
  // carrying the wrong sector's bytes shows.
  const auto byte_at = [&](std::size_t i) {
    const std::size_t sector = i / SECTOR_SIZE;
    const auto mixed = static_cast<std::byte>((sector * 151U) ^ (sector >> 8U));
    return (pattern.empty() ? std::byte{0} : pattern[i % pattern.size()]) ^ mixed;
  };
  made.old_image.resize(old_length);
  for (std::size_t i = 0; i < old_length; ++i) made.old_image[i] = byte_at(i);
  made.new_image.resize(new_length);
  for (std::size_t i = 0; i < new_length; ++i) {
    made.new_image[i] = i < old_length ? made.old_image[i]
                        : zero_tail    ? std::byte{0}
                                       : byte_at(i) ^ std::byte{0x33};
  }
  for (std::size_t e = 0; e < edits && new_length > 0 && pattern.size() >= 3; ++e) {
    const auto p = [&](std::size_t k) {
      return std::to_integer<std::size_t>(pattern[(3 * e + k) % pattern.size()]);
    };
    const std::size_t offset = (p(0) | (p(1) << 8U) | (p(2) << 16U)) % new_length;
    made.new_image[offset] ^= static_cast<std::byte>(e + 1);
  }
  return made;
}

// Sector S of an image, padded with zeros past its end.
std::vector<std::byte> padded_sector(const std::vector<std::byte>& image, std::size_t s) {
  std::vector<std::byte> sector(SECTOR_SIZE);
  const std::size_t start = s * SECTOR_SIZE;
  if (start < image.size()) {
    std::memcpy(sector.data(), image.data() + start, std::min(SECTOR_SIZE, image.size() - start));
  }
  return sector;
}

// A record of each sector of the new image, padded, that differs from the
// old image's or reaches past its end.
std::vector<std::byte> model_sav(const Case& made) {
  const std::size_t old_size = made.old_image.size();
  const std::size_t new_size = made.new_image.size();
  std::vector<std::byte> sav;
  for (std::size_t s = 0; s * SECTOR_SIZE < new_size; ++s) {
    const std::vector<std::byte> data = padded_sector(made.new_image, s);
    const bool past_old = new_size > old_size && (s + 1) * SECTOR_SIZE > old_size;
    if (!past_old && same_bytes(data, padded_sector(made.old_image, s))) continue;
    std::array<std::byte, HEADER_SIZE> number{};
    encode_sector_number(static_cast<std::uint32_t>(s), number);
    sav.insert(sav.end(), number.begin(), number.end());
    sav.insert(sav.end(), data.begin(), data.end());
  }
  return sav;
}

// The records applied to a copy of the old image, as log2img applies them.
std::vector<std::byte> applied(std::vector<std::byte> image, const std::vector<std::byte>& sav) {
  for (std::size_t at = 0; at + RECORD_SIZE <= sav.size(); at += RECORD_SIZE) {
    const std::uint32_t sector =
        decode_sector_number(std::span(sav).subspan(at).first<HEADER_SIZE>());
    const std::size_t offset = std::size_t{sector} * SECTOR_SIZE;
    if (image.size() < offset + SECTOR_SIZE) image.resize(offset + SECTOR_SIZE);
    std::memcpy(image.data() + offset, sav.data() + at + HEADER_SIZE, SECTOR_SIZE);
  }
  return image;
}

// The copy holds the new image, then zeros to the end of its last sector,
// then the old image's bytes past that.  It is as long as the old image,
// or longer where the new one's last sector, padded, is recorded: always
// when the new image is the longer.
void check_round_trip(const Case& made, const std::vector<std::byte>& sav) {
  const std::vector<std::byte> copy = applied(made.old_image, sav);
  const std::size_t old_size = made.old_image.size();
  const std::size_t new_size = made.new_image.size();
  const std::size_t padded_end = (new_size + SECTOR_SIZE - 1) / SECTOR_SIZE * SECTOR_SIZE;
  const bool last_recorded =
      !sav.empty() &&
      std::size_t{decode_sector_number(
          std::span(sav).subspan(sav.size() - RECORD_SIZE).first<HEADER_SIZE>())} ==
          padded_end / SECTOR_SIZE - 1;
  expect(last_recorded || new_size <= old_size, "the new image's last sector is not recorded");
  const std::size_t length = last_recorded ? std::max(old_size, padded_end) : old_size;
  expect(copy.size() == length, "the copy is " + std::to_string(copy.size()) + " bytes, not " +
                                    std::to_string(length));
  expect(same_bytes(std::span(copy).first(new_size), made.new_image),
         "the copy does not start with the new image");
  for (std::size_t i = new_size; i < copy.size(); ++i) {
    const std::byte wanted = i < padded_end ? std::byte{0} : made.old_image[i];
    if (copy[i] != wanted) mismatch("the copy's byte " + std::to_string(i) + " is wrong");
  }
}

bool file_holds(const std::string& path, const std::vector<std::byte>& expected) {
  const auto bytes = read_file(path);
  return bytes.has_value() && same_bytes(*bytes, expected);
}

// A stale sav file longer than what is first read of an image and
// starting with it may be that image under another name: it is left alone.
// So is one just as long as a whole block read, which may be an image that
// the routine would read on.
bool may_hold_an_image(const Case& made) {
  return std::ranges::any_of(std::array{&made.old_image, &made.new_image}, [&](const auto* image) {
    const std::size_t read = std::min(image->size(), BLOCK_BYTES);
    const std::size_t stale = made.stale_sav.size();
    return read > 0 && (stale > read || (stale == read && read == BLOCK_BYTES)) &&
           std::equal(image->begin(), image->begin() + static_cast<std::ptrdiff_t>(read),
                      made.stale_sav.begin());
  });
}

struct Paths {
  std::string old_image, new_image, sav;
};

Paths write_inputs(const Case& made, const ScratchDir& scratch) {
  Paths paths{path_in(scratch, "old"), path_in(scratch, "new"), path_in(scratch, "sav")};
  const bool missing = made.call == RoutineCall::missing_image;
  const bool written =
      ((missing && !made.on_new) || write_file(paths.old_image, made.old_image)) &&
      ((missing && made.on_new) || write_file(paths.new_image, made.new_image)) &&
      (made.stale_sav.empty() || write_file(paths.sav, made.stale_sav));
  if (!written) mismatch("cannot write the input files");
  return paths;
}

void check_normal_call(const Case& made, const ScratchDir& scratch) {
  const Paths paths = write_inputs(made, scratch);
  const RoutineResult result =
      run_captured(scratch, make_diff_sav, paths.old_image, paths.new_image, paths.sav);
  expect(file_holds(paths.old_image, made.old_image), "the old image changed");
  expect(file_holds(paths.new_image, made.new_image), "the new image changed");
  if (may_hold_an_image(made)) {
    check_refused(result, "a sav file that starts with an image");
    expect(file_holds(paths.sav, made.stale_sav), "a sav file that starts with an image changed");
    return;
  }
  expect(result.status == STATUS_OK, "status " + std::to_string(result.status));
  expect(result.message.empty(), "printed \"" + result.message + "\"");
  const auto sav = read_file(paths.sav);
  expect(sav.has_value(), "no sav file");
  const std::vector<std::byte> expected = model_sav(made);
  if (!same_bytes(*sav, expected)) {
    mismatch("sav file is " + std::to_string(sav->size()) + " bytes, expected " +
             std::to_string(expected.size()) + "; first difference at byte " +
             std::to_string(first_difference(*sav, expected)));
  }
  check_round_trip(made, *sav);
}

// The sav file named as an image (here by a link of it): nothing changes.
void check_one_file(const Case& made, const ScratchDir& scratch) {
  const std::string old_path = path_in(scratch, "old");
  const std::string new_path = path_in(scratch, "new");
  const std::string alias = path_in(scratch, "alias");
  if (!write_file(old_path, made.old_image) || !write_file(new_path, made.new_image) ||
      ::link((made.on_new ? new_path : old_path).c_str(), alias.c_str()) != 0) {
    mismatch("cannot write the input files");
  }
  check_refused(run_captured(scratch, make_diff_sav, old_path, new_path, alias),
                "the sav file named as an image");
  expect(file_holds(old_path, made.old_image), "one file twice: the old image changed");
  expect(file_holds(new_path, made.new_image), "one file twice: the new image changed");
}

// With an image missing, a sav file is neither made nor emptied.
void check_missing_image(const Case& made, const ScratchDir& scratch) {
  const Paths paths = write_inputs(made, scratch);
  check_refused(run_captured(scratch, make_diff_sav, paths.old_image, paths.new_image, paths.sav),
                "missing image");
  if (made.stale_sav.empty()) {
    expect(!file_exists(paths.sav), "missing image: sav file created");
  } else {
    expect(file_holds(paths.sav, made.stale_sav), "missing image: sav file changed");
  }
}

}  // namespace

void check_input(std::span<const std::byte> input) {
  if (input.size() < HEADER_BYTES) return;
  check_case(make_case(input),
             Checks<Case>{check_normal_call, check_one_file, check_missing_image});
}

}  // namespace savtools::fuzz

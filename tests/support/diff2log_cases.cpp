#include "diff2log_cases.hpp"

#include <cstddef>
#include <cstdint>

namespace savtools::testing {

namespace {

Bytes sector_at(const Bytes& image, std::uint32_t sector) {
  return image.substr(std::size_t{sector} * 512, 512);
}

Bytes records_from(const Bytes& image, std::uint32_t first, std::uint32_t end) {
  Bytes sav;
  for (std::uint32_t s = first; s < end; ++s) sav += record(s, sector_at(image, s));
  return sav;
}

Bytes padded(Bytes image) {
  image.resize((image.size() + 511) / 512 * 512, '\0');
  return image;
}

}  // namespace

// The images are 600 sectors: the program compares 256 sectors at a time,
// so they span three blocks, the last one short.
std::vector<Diff2logCase> diff2log_cases() {
  const Bytes old_image = image_of(600);
  const Bytes scattered = with_sector(
      with_sector(with_sector(with_sector(with_sector(with_sector(old_image, 599, sector_of(6)),
                                                      256, sector_of(5)),
                                          0, sector_of(1)),
                              511, sector_of(4)),
                  255, sector_of(2)),
      512, sector_of(3));
  Bytes one_byte = old_image;
  one_byte[std::size_t{3} * 512 + 100] = static_cast<char>(~one_byte[std::size_t{3} * 512 + 100]);
  const Bytes other = image_of(600, 5);
  const Bytes longer =
      with_sector(old_image, 2, sector_of(7)) + Bytes(512, '\0') + image_of(9, 8);
  const Bytes shorter = with_sector(old_image, 10, sector_of(9)).substr(0, std::size_t{400} * 512);
  const Bytes short_old = old_image.substr(0, std::size_t{250} * 512);
  // Images whose length is not a whole number of sectors: 3 sectors and
  // 100 bytes.
  const Bytes partial = old_image.substr(0, std::size_t{3} * 512 + 100);
  Bytes partial_changed = partial;
  partial_changed.back() = static_cast<char>(~partial_changed.back());
  const Bytes partial_longer = partial + "fifty more bytes, none of them zero, in the sector.";
  const Bytes partial_zeros = partial + Bytes(50, '\0');
  const Bytes four = old_image.substr(0, std::size_t{4} * 512);
  const Bytes ends_in_a_sector = four.substr(0, std::size_t{3} * 512 + 100);

  return {
      {"identical images", old_image, old_image, "", old_image},
      {"one sector differs", old_image, with_sector(old_image, 7, sector_of(1)),
       record(7, sector_of(1)), with_sector(old_image, 7, sector_of(1))},
      {"one byte differs", old_image, one_byte, records_of(one_byte, {3}), one_byte},
      {"sectors at both ends of each block, in ascending order", old_image, scattered,
       records_of(scattered, {0, 255, 256, 511, 512, 599}), scattered},
      {"every sector differs", old_image, other, captured_sav(other, 600), other},
      // Every sector past the old image's end is recorded, zeros too: the
      // copy is lengthened to the new image's end.
      {"the new image is longer", old_image, longer,
       records_of(longer, {2}) + records_from(longer, 600, 610), longer},
      {"the new image is longer, past a block's end", short_old, old_image,
       records_from(old_image, 250, 600), old_image},
      // A sav file cannot shorten an image: the copy keeps the old image's
      // tail.
      {"the new image is shorter", old_image, shorter, records_of(shorter, {10}),
       with_sector(old_image, 10, sector_of(9))},
      {"the new image is empty", old_image, "", "", old_image},
      {"the old image is empty", "", four, captured_sav(four, 4), four},
      {"both images are empty", "", "", "", ""},
      // The last sector is read as padded with zeros, and so recorded.
      {"a partial last sector differs", partial, partial_changed,
       record(3, sector_at(padded(partial_changed), 3)), padded(partial_changed)},
      {"a partial last sector is the same", partial, partial, "", partial},
      {"the new image is longer within its last sector", partial, partial_longer,
       record(3, sector_at(padded(partial_longer), 3)), padded(partial_longer)},
      {"the new image is longer by zeros within its last sector", partial, partial_zeros,
       record(3, sector_at(padded(partial_zeros), 3)), padded(partial_zeros)},
      {"the new image ends inside a sector of the old", four, ends_in_a_sector,
       record(3, sector_at(padded(ends_in_a_sector), 3)), padded(ends_in_a_sector)},
  };
}

}  // namespace savtools::testing

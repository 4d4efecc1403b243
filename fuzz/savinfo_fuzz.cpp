// Fuzz target for the change report (savinfo and the web page): builds a
// report from an image and a sav file made from the input, and checks it
// against what must hold of any report, whatever the image holds.
//
// The input:
//   bytes 0-2  image length, little-endian, taken modulo MAX_DISK_BYTES +
//              4097 (so a little past the largest floppy)
//   byte 3     the image's bytes (modulo 3): 0 zeros, 1 a 720 KB FAT12
//              disk with no BPB holding a file and a folder with a file in
//              it (savinfo_disk.hpp), 2 byte 4 mixed with each sector's
//              number
//   byte 4     how many 3-byte patches follow
//   patches    each a 16-bit little-endian offset into the image's first
//              64 KiB (boot sector, FATs, root folder, first clusters) and
//              the byte to put there
//   the rest   the sav file: whole 516-byte records, then stray bytes
//
// The checks: the report is made; its JSON is printable ASCII; no sector
// is in two files or past the table; the groups come in order; a swapped
// pair gets no other warning; the files after the merge are exactly those
// of the merged image reported on its own (the records applied as
// log2img applies them); and that report, of an image with no sav file,
// lists every file as the same and warns of no merge.  Then the writer
// puts a file onto the image: it must refuse a disk the checker finds
// broken, and leave every disk it writes whole.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <tuple>
#include <vector>

#include "fuzz_support.hpp"
#include "report_json.hpp"
#include "savinfo_disk.hpp"
#include "savtools/change_report.hpp"
#include "savtools/fat12_writer.hpp"
#include "savtools/sav_format.hpp"

namespace savtools::fuzz {
namespace {

constexpr std::size_t HEADER_BYTES = 5;
constexpr std::size_t PATCH_BYTES = 3;
constexpr std::size_t MAX_IMAGE_BYTES = MAX_DISK_BYTES + 4096;

void put_byte(std::vector<std::byte>& image, std::size_t offset, unsigned value) {
  if (offset < image.size()) image[offset] = static_cast<std::byte>(value);
}

struct Case {
  std::vector<std::byte> image;
  std::span<const std::byte> sav;
};

Case make_case(std::span<const std::byte> input) {
  const auto at = [&](std::size_t i) { return std::to_integer<std::size_t>(input[i]); };
  Case made;
  made.image.resize((at(0) | (at(1) << 8U) | (at(2) << 16U)) % (MAX_IMAGE_BYTES + 1));
  switch (at(3) % 3) {
    case 1: {
      const auto& disk = savinfo_fuzz_disk().bytes;
      std::copy_n(disk.begin(), std::min(disk.size(), made.image.size()), made.image.begin());
      break;
    }
    case 2:
      for (std::size_t i = 0; i < made.image.size(); ++i) {
        made.image[i] = static_cast<std::byte>(at(4) ^ (i / SECTOR_SIZE * 151U));
      }
      break;
    default:
      break;
  }
  std::size_t next = HEADER_BYTES;
  for (std::size_t p = 0; p < at(4) && next + PATCH_BYTES <= input.size(); ++p) {
    put_byte(made.image, at(next) | (at(next + 1) << 8U), static_cast<unsigned>(at(next + 2)));
    next += PATCH_BYTES;
  }
  made.sav = input.subspan(next);
  return made;
}

// Two reports kept from run to run, as the page keeps its one: making
// them anew each time would cost most of a run.
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): image then sav, as savinfo takes them
ChangeReport& report_of(ChangeReport& report, std::span<const std::byte> image,
                        std::span<const std::byte> sav) {
  start_report(report, image, image.size());
  finish_report(report, add_sav_bytes(report, sav));
  return report;
}

ChangeReport merge_report;
ChangeReport alone_report;

using Listed = std::tuple<std::string, std::uint32_t, std::vector<std::uint16_t>>;

// The files there after the merge: path, size, sectors.
std::vector<Listed> files_after(const ChangeReport& report) {
  std::vector<Listed> files;
  for (const FileChange& file : report.files) {
    const ListedEntry* after = entry_after(report, file);
    if (after == nullptr) continue;
    std::string path;
    append_file_path(path, report, file);
    const auto sectors = file_sectors(report, file);
    files.emplace_back(path, after->size,
                       std::vector<std::uint16_t>(sectors.begin(), sectors.end()));
  }
  std::ranges::sort(files);
  return files;
}

void check_shape(const ChangeReport& report) {
  std::string json;
  report_json(report, json);
  expect(std::ranges::all_of(json, [](char c) { return c >= 0x20 && c < 0x7F; }),
         "the JSON holds a byte outside printable ASCII");
  // A sector in two files makes both cross-linked.
  std::vector<const FileChange*> taken(MAX_DISK_SECTORS);
  int group = 0;
  for (const FileChange& file : report.files) {
    expect(static_cast<int>(file.change) >= group, "the groups are out of order");
    group = static_cast<int>(file.change);
    if (file.after == 0) continue;
    for (const std::uint16_t s : file_sectors(report, file)) {
      expect(s < MAX_DISK_SECTORS, "a sector past the disk");
      if (taken[s] != nullptr && taken[s] != &file) {
        expect(file_damage(report, file) != Damage::none &&
                   file_damage(report, *taken[s]) != Damage::none,
               "a sector in two files that are not damaged");
      }
      taken[s] = &file;
    }
  }
  const bool swapped = std::ranges::any_of(report.warnings, [](const Remark& w) {
    return w.kind == static_cast<std::uint8_t>(WarningKind::swapped);
  });
  expect(!swapped || report.warnings.size() == 1, "a swapped pair with other warnings");
}

// The image with the records applied, as log2img applies them, up to what
// a floppy can hold.
std::vector<std::byte> merged(const Case& made) {
  std::vector<std::byte> image = made.image;
  for (std::size_t at = 0; at + RECORD_SIZE <= made.sav.size(); at += RECORD_SIZE) {
    const SectorRecord record = parse_record(made.sav.subspan(at).first<RECORD_SIZE>());
    if (record.sector >= MAX_DISK_SECTORS) continue;
    const std::size_t offset = std::size_t{record.sector} * SECTOR_SIZE;
    if (image.size() < offset + SECTOR_SIZE) image.resize(offset + SECTOR_SIZE);
    std::ranges::copy(record.data, image.begin() + static_cast<std::ptrdiff_t>(offset));
  }
  return image;
}

// The writer puts a file onto the image: into a disk the checker finds
// broken it writes nothing, and what it writes the checker finds whole,
// with the file's bytes in the sectors the file is listed with.
void check_writer(const Case& made) {
  static std::vector<std::byte> room(MAX_DISK_BYTES);
  std::ranges::fill(room, std::byte{0});
  std::ranges::copy(made.image.begin(),
                    made.image.begin() + static_cast<std::ptrdiff_t>(
                                             std::min(made.image.size(), MAX_DISK_BYTES)),
                    room.begin());
  const std::vector<std::byte> before = room;
  const WritableDisk disk{std::span<std::byte, MAX_DISK_BYTES>(room.data(), MAX_DISK_BYTES),
                          made.image.size() / SECTOR_SIZE};
  static FatListing listing;
  read_fat12(DiskBytes(room.data(), MAX_DISK_BYTES), disk.sectors, listing);
  const bool sound = listing.found && listing.damaged_entries == 0 && listing.lost_clusters == 0;
  std::vector<std::byte> bytes(1500);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::byte>(i * 7);
  const EditResult result = put_file(disk, "", "fuzzed.txt", bytes, DosTime{});
  if (result.outcome != EditOutcome::done) {
    expect(room == before, "a refused change wrote into the disk");
    expect(sound || result.outcome == EditOutcome::damaged ||
               result.outcome == EditOutcome::no_file_system,
           "a broken disk was not refused as such");
    return;
  }
  expect(sound, "the writer wrote into a disk the checker finds broken");
  read_fat12(DiskBytes(room.data(), MAX_DISK_BYTES), disk.sectors, listing);
  expect(listing.found && listing.damaged_entries == 0 && listing.lost_clusters == 0,
         "the writer left a disk the checker finds broken");
  const auto written = std::ranges::find_if(listing.entries, [](const ListedEntry& e) {
    return e.parent == 0 && std::ranges::equal(e.name, std::string_view("FUZZED  TXT"));
  });
  expect(written != listing.entries.end() && written->size == bytes.size(),
         "the file put is not listed");
  std::size_t at = 0;
  for (const std::uint16_t s : sectors_of(listing, *written)) {
    const std::size_t count = std::min(SECTOR_SIZE, bytes.size() - at);
    expect(std::equal(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                      bytes.begin() + static_cast<std::ptrdiff_t>(at + count),
                      room.begin() + static_cast<std::ptrdiff_t>(std::size_t{s} * SECTOR_SIZE)),
           "the file's bytes are not in its sectors");
    at += count;
  }
  expect(at == bytes.size(), "the file put cannot be read whole");
}

}  // namespace

void check_input(std::span<const std::byte> input) {
  if (input.size() < HEADER_BYTES) return;
  const Case made = make_case(input);
  const ChangeReport& report = report_of(merge_report, made.image, made.sav);
  check_shape(report);

  const std::vector<std::byte> after = merged(made);
  const ChangeReport& alone = report_of(alone_report, after, {});
  check_shape(alone);
  expect(files_after(report) == files_after(alone),
         "the files after the merge differ from the merged image's");
  expect(std::ranges::all_of(alone.files,
                             [](const FileChange& f) { return f.change == Change::same; }),
         "an image with no sav file has a file that is not the same");
  expect(std::ranges::none_of(alone.warnings,
                              [](const Remark& w) {
                                const auto kind = static_cast<WarningKind>(w.kind);
                                return kind != WarningKind::not_a_disk;
                              }),
         "an image with no sav file has a warning about a merge");
  check_writer(made);
}

}  // namespace savtools::fuzz

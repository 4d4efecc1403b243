// The FAT12 reader and the change report, on small disks made by hand
// where a program run would show a fault less sharply: chains that loop,
// cross or run off the disk, folders that contain themselves or nest too
// deep, both halves of FAT12's packed entries, boot sectors without a BPB,
// and every kind of directory entry that is not a file.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "change_report.hpp"
#include "fat12.hpp"

namespace savtools {
namespace {

constexpr std::uint32_t ROOT = 7;  // the 720 KB layout: boot, 2 FATs of 3
constexpr std::uint32_t DATA = 14;

std::uint32_t sector_of_cluster(std::uint32_t cluster) { return DATA + (cluster - 2) * 2; }

// A 720 KB disk with no BPB, known by its media byte, and helpers to put
// FAT entries and directory entries on it.
struct Disk {
  std::vector<std::byte> bytes = std::vector<std::byte>(MAX_DISK_BYTES);

  Disk() {
    set(512, 0xF9);
    set(513, 0xFF);
    set(514, 0xFF);
  }
  void set(std::size_t offset, unsigned value) { bytes[offset] = static_cast<std::byte>(value); }
  unsigned at(std::size_t offset) const { return std::to_integer<unsigned>(bytes[offset]); }

  void fat(std::uint32_t cluster, std::uint32_t value) {
    const std::size_t offset = 512 + cluster + cluster / 2;
    if (cluster % 2 == 0) {
      set(offset, value & 0xFF);
      set(offset + 1, (at(offset + 1) & 0xF0) | (value >> 8));
    } else {
      set(offset, (at(offset) & 0x0F) | ((value & 0x0F) << 4));
      set(offset + 1, value >> 4);
    }
  }
  void chain(std::vector<std::uint32_t> clusters) {
    for (std::size_t i = 0; i < clusters.size(); ++i) {
      fat(clusters[i], i + 1 < clusters.size() ? clusters[i + 1] : 0xFFF);
    }
  }
  // Entry INDEX of the folder whose first sector is SECTOR.
  void entry(std::uint32_t sector, std::size_t index, const std::string& name11, unsigned attributes,
             std::uint32_t cluster, std::uint32_t size) {
    const std::size_t offset = std::size_t{sector} * 512 + index * 32;
    std::memcpy(bytes.data() + offset, name11.data(), 11);
    set(offset + 11, attributes);
    set(offset + 26, cluster & 0xFF);
    set(offset + 27, cluster >> 8);
    for (std::size_t i = 0; i < 4; ++i) set(offset + 28 + i, (size >> (8 * i)) & 0xFF);
  }
  DiskBytes view() const { return DiskBytes(bytes.data(), MAX_DISK_BYTES); }
};

struct Listed {
  std::string path;
  std::vector<std::uint16_t> sectors;
  bool operator==(const Listed&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Listed& listed) {
  out << listed.path << " [";
  for (const auto s : listed.sectors) out << ' ' << s;
  return out << " ]";
}

std::vector<Listed> listing_of(const Disk& disk) {
  auto listing = std::make_unique<FatListing>();
  EXPECT_TRUE(read_fat12(disk.view(), *listing));
  EXPECT_TRUE(listing->found);
  std::vector<Listed> listed;
  for (const FatEntry& entry : listing->entries.view()) {
    const auto path = path_of(*listing, entry);
    const auto sectors = sectors_of(*listing, entry);
    listed.push_back({std::string(path.data(), path.size()), {sectors.begin(), sectors.end()}});
  }
  return listed;
}

TEST(Fat12Test, ReadsThePacked12BitEntriesOfEvenAndOddClusters) {
  Disk disk;
  // Clusters 2 and 3 share three bytes: 23 61 45 holds 0x123 and 0x456.
  disk.set(512 + 3, 0x23);
  disk.set(512 + 4, 0x61);
  disk.set(512 + 5, 0x45);
  Fat12Layout layout;
  ASSERT_TRUE(find_fat12_layout(disk.view(), layout));
  EXPECT_EQ(fat12_entry(disk.view(), layout, 2), 0x123U);
  EXPECT_EQ(fat12_entry(disk.view(), layout, 3), 0x456U);
  // And the helper that writes them, over many neighbours.
  for (std::uint32_t c = 2; c < 40; ++c) disk.fat(c, (c * 0x93U) & 0xFFFU);
  for (std::uint32_t c = 2; c < 40; ++c) {
    EXPECT_EQ(fat12_entry(disk.view(), layout, c), (c * 0x93U) & 0xFFFU) << c;
  }
}

TEST(Fat12Test, TakesTheLayoutFromASaneBpbElseFromTheMediaByte) {
  struct Case {
    const char* name;
    unsigned media;       // the FAT's first byte
    bool bpb;             // a BPB of a 720 KB disk with 224 root entries
    unsigned total;       // its total sectors
    bool found;
    std::uint32_t total_sectors, root_sectors, clusters;
  } const cases[] = {
      {"720 KB, no BPB", 0xF9, false, 0, true, 1440, 7, 713},
      {"360 KB, no BPB", 0xF8, false, 0, true, 720, 7, 354},
      {"a sane BPB wins", 0xF9, true, 1440, true, 1440, 14, 709},
      {"zero sectors in the BPB", 0xF9, true, 0, true, 1440, 7, 713},
      {"more sectors than any floppy", 0xF9, true, 9000, true, 1440, 7, 713},
      {"another media byte, no BPB", 0xF0, false, 0, false, 0, 0, 0},
      {"an absurd BPB and no media byte", 0x00, true, 60000, false, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Disk disk;
    disk.set(512, c.media);
    if (c.bpb) {
      disk.set(11, 0x00);  // 512 bytes a sector
      disk.set(12, 0x02);
      disk.set(13, 2);     // sectors a cluster
      disk.set(14, 1);     // reserved
      disk.set(16, 2);     // FATs
      disk.set(17, 224);   // root entries
      disk.set(19, c.total & 0xFF);
      disk.set(20, c.total >> 8);
      disk.set(21, 0xF9);
      disk.set(22, 3);     // sectors a FAT
    }
    Fat12Layout layout;
    ASSERT_EQ(find_fat12_layout(disk.view(), layout), c.found);
    if (!c.found) continue;
    EXPECT_EQ(layout.total_sectors, c.total_sectors);
    EXPECT_EQ(layout.root_sectors, c.root_sectors);
    EXPECT_EQ(layout.clusters, c.clusters);
  }
}

TEST(Fat12Test, ChainsThatLoopCrossOrRunOffTheDiskEndThere) {
  Disk disk;
  disk.entry(ROOT, 0, "LOOP    BIN", 0x20, 2, 5 * 1024);
  disk.chain({2, 3});
  disk.fat(3, 2);  // back to the start
  disk.entry(ROOT, 1, "CROSS   BIN", 0x20, 4, 2 * 1024);
  disk.fat(4, 3);  // into LOOP.BIN's chain
  disk.entry(ROOT, 2, "OFF     BIN", 0x20, 6, 2 * 1024);
  disk.fat(6, 0xF00);  // past the last cluster
  disk.entry(ROOT, 3, "BAD     BIN", 0x20, 5000, 100);  // no such cluster
  disk.entry(ROOT, 4, "EMPTY   BIN", 0x20, 0, 0);
  const std::uint16_t s2 = static_cast<std::uint16_t>(sector_of_cluster(2));
  const std::vector<Listed> expected{
      {"LOOP.BIN", {s2, static_cast<std::uint16_t>(s2 + 1), static_cast<std::uint16_t>(s2 + 2),
                    static_cast<std::uint16_t>(s2 + 3)}},
      {"CROSS.BIN", {static_cast<std::uint16_t>(s2 + 4), static_cast<std::uint16_t>(s2 + 5)}},
      {"OFF.BIN", {static_cast<std::uint16_t>(s2 + 8), static_cast<std::uint16_t>(s2 + 9)}},
      {"BAD.BIN", {}},
      {"EMPTY.BIN", {}},
  };
  EXPECT_EQ(listing_of(disk), expected);
}

TEST(Fat12Test, FoldersThatContainThemselvesOrNestTooDeepEnd) {
  Disk self;
  self.entry(ROOT, 0, "D          ", 0x10, 2, 0);
  self.chain({2});
  self.entry(sector_of_cluster(2), 0, "E          ", 0x10, 2, 0);  // itself again
  self.entry(sector_of_cluster(2), 1, "F       TXT", 0x20, 3, 10);
  self.chain({3});
  const auto f = static_cast<std::uint16_t>(sector_of_cluster(3));
  EXPECT_EQ(listing_of(self), (std::vector<Listed>{{"D", {}}, {"D/E", {}}, {"D/F.TXT", {f}}}));

  // Forty folders, each in the one before: listed to the depth limit.
  Disk deep;
  deep.entry(ROOT, 0, "D          ", 0x10, 2, 0);
  for (std::uint32_t c = 2; c < 42; ++c) {
    deep.chain({c});
    deep.entry(sector_of_cluster(c), 0, "D          ", 0x10, c + 1, 0);
  }
  const std::vector<Listed> listed = listing_of(deep);
  ASSERT_EQ(listed.size(), std::size_t{MAX_FOLDER_DEPTH});
  EXPECT_EQ(listed.back().path.size(), std::size_t{MAX_FOLDER_DEPTH} * 2 - 1);
}

TEST(Fat12Test, SkipsWhatIsNotAFileAndEscapesNames) {
  Disk disk;
  std::string deleted = "GONE    TXT";
  deleted[0] = '\xE5';
  std::string kanji = "XNAME   TXT";
  kanji[0] = '\x05';  // a name that starts with the byte E5
  std::string odd = "A\x81<B\\/  T\x7F ";
  disk.entry(ROOT, 0, "VOLUME  LBL", 0x08, 0, 0);
  disk.entry(ROOT, 1, deleted, 0x20, 0, 0);
  disk.entry(ROOT, 2, "LONGNAME   ", 0x0F, 0, 0);
  disk.entry(ROOT, 3, ".          ", 0x10, 0, 0);
  disk.entry(ROOT, 4, "..         ", 0x10, 0, 0);
  disk.entry(ROOT, 5, kanji, 0x20, 0, 0);
  disk.entry(ROOT, 6, odd, 0x20, 0, 0);
  disk.entry(ROOT, 7, "NOEXT      ", 0x20, 0, 0);
  disk.entry(ROOT, 8, std::string("\0AFTEREND  ", 11), 0x20, 0, 0);  // the end marker
  disk.entry(ROOT, 9, "NEVER   TXT", 0x20, 0, 0);
  const std::vector<Listed> expected{
      {"\\xE5NAME.TXT", {}}, {"A\\x81\\x3CB\\x5C\\x2F.T\\x7F", {}}, {"NOEXT", {}}};
  EXPECT_EQ(listing_of(disk), expected);
}

// --- The change report ----------------------------------------------------

// The report of the records of AFTER's sectors in SECTORS, applied to
// BEFORE.
std::unique_ptr<ChangeReport> report_of(const Disk& before, const Disk& after,
                                        const std::vector<std::uint32_t>& sectors) {
  auto report = std::make_unique<ChangeReport>();
  EXPECT_TRUE(start_report(*report, before.bytes, 737280));
  for (const std::uint32_t s : sectors) {
    add_sav_record(*report, {s, std::span(after.bytes).subspan(std::size_t{s} * 512).first<512>()});
  }
  EXPECT_TRUE(finish_report(*report, 0));
  return report;
}

std::string json_of(const ChangeReport& report) {
  Growable<char> json;
  EXPECT_TRUE(report_json(report, json));
  return {json.view().data(), json.size()};
}

// A.TXT, 100 bytes in cluster 2; then a session that adds B.TXT, 100
// bytes in cluster 5, whose second sector is slack that nothing writes.
struct Session {
  Disk before;
  Disk after;
  Session() {
    before.entry(ROOT, 0, "A       TXT", 0x20, 2, 100);
    before.chain({2});
    before.set(std::size_t{sector_of_cluster(2)} * 512, 'a');
    after = before;
    after.entry(ROOT, 1, "B       TXT", 0x20, 5, 100);
    after.chain({5});
    after.set(std::size_t{sector_of_cluster(5)} * 512, 'b');
  }
};

TEST(ChangeReportTest, GivesEachFileItsChangeAndSectorsAsJson) {
  const Session session;
  // Sector 1000 lies in a free cluster: it belongs to no file.
  const auto report = report_of(session.before, session.after, {1, ROOT, sector_of_cluster(5), 1000});
  EXPECT_EQ(json_of(*report),
            "{\"filesystem\": true, \"files\": ["
            "{\"path\": \"B.TXT\", \"change\": \"added\", \"before\": null, \"after\": 100, "
            "\"sectors\": [20]}, "
            "{\"path\": \"A.TXT\", \"change\": \"same\", \"before\": 100, \"after\": 100, "
            "\"sectors\": [14]}], "
            "\"areas\": {\"boot\": false, \"fats\": true, \"directories\": true, \"unowned\": 1}, "
            "\"warnings\": []}");
}

TEST(ChangeReportTest, OtherDiskCountsOnlyTheSectorsThatHoldAFilesBytes) {
  const Session session;
  // The slack after B.TXT's 100 bytes was free before and is not written:
  // still the right disk.
  EXPECT_EQ(report_of(session.before, session.after, {1, ROOT, sector_of_cluster(5)})
                ->warnings.size(),
            0U);
  // Its bytes themselves not written: they would be whatever was there.
  const auto wrong = report_of(session.before, session.after, {1, ROOT});
  ASSERT_EQ(wrong->warnings.size(), 1U);
  EXPECT_EQ(wrong->warnings[0].kind, WarningKind::other_disk);
  const auto text = warning_text(*wrong, wrong->warnings[0]);
  EXPECT_EQ(std::string(text.data(), text.size()),
            "the sav file was saved from another disk: after the merge, the data of B.TXT would "
            "be wrong");
}

TEST(ChangeReportTest, AFileRewrittenWithItsOwnBytesIsTheSame) {
  const Session session;
  Disk rewritten = session.before;
  const std::uint32_t a = sector_of_cluster(2);
  EXPECT_EQ(report_of(session.before, rewritten, {a})->files[0].change, Change::same);
  rewritten.set(std::size_t{a} * 512 + 99, 'z');  // its last byte
  EXPECT_EQ(report_of(session.before, rewritten, {a})->files[0].change, Change::changed);
  Disk slack = session.before;
  slack.set(std::size_t{a} * 512 + 100, 'z');  // the first byte past its end
  EXPECT_EQ(report_of(session.before, slack, {a})->files[0].change, Change::same);
}

}  // namespace
}  // namespace savtools

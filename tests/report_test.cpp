// The FAT12 reader, its checker and the change report, on small disks made
// by hand where a program run would show a fault less sharply: chains that
// loop, cross or run off the disk, folders that contain themselves, are no
// folders or nest too deep, both halves of FAT12's packed cells, boot
// sectors without a BPB, every kind of directory entry that is not a file,
// and the judgement of a pair: renames and moves that keep a file's
// clusters, damage that the merge makes or that the disk already had.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "report_json.hpp"
#include "savtools/change_report.hpp"
#include "savtools/fat12.hpp"
#include "support/fat12_disk.hpp"
#include "support/messages.hpp"

namespace savtools {
namespace {

using Disk = testing::Fat12Disk;
using testing::sector_of_cluster;

constexpr std::uint32_t ROOT = testing::LAYOUT_720K.root_sector;
constexpr std::uint32_t FAT = testing::LAYOUT_720K.fat_sector;
constexpr unsigned ARCHIVE = dir_entry::ATTR_ARCHIVE;
constexpr unsigned FOLDER = dir_entry::ATTR_FOLDER;

struct Listed {
  std::string path;
  std::vector<std::uint16_t> sectors;
  Damage damage = Damage::none;
  bool operator==(const Listed&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Listed& listed) {
  out << listed.path << " [";
  for (const auto s : listed.sectors) out << ' ' << s;
  return out << " ] " << damage_text(listed.damage);
}

std::string path_text(const FatListing& listing, std::uint32_t index) {
  std::string text;
  append_path(text, listing, index);
  return text;
}

std::unique_ptr<FatListing> read_listing(const Disk& disk) {
  auto listing = std::make_unique<FatListing>();
  read_fat12(disk.view(), 1440, *listing);
  EXPECT_TRUE(listing->found);
  return listing;
}

std::vector<Listed> listing_of(const Disk& disk) {
  const auto listing = read_listing(disk);
  std::vector<Listed> listed;
  for (std::uint32_t i = 0; i < listing->entries.size(); ++i) {
    const ListedEntry& entry = listing->entries[i];
    const auto sectors = sectors_of(*listing, entry);
    listed.push_back({path_text(*listing, i), {sectors.begin(), sectors.end()}, entry.damage});
  }
  return listed;
}

std::uint16_t sector(std::uint32_t cluster, std::uint32_t within = 0) {
  return static_cast<std::uint16_t>(sector_of_cluster(cluster) + within);
}

TEST(Fat12Test, ReadsThePacked12BitCellsOfEvenAndOddClusters) {
  Disk disk;
  // Clusters 2 and 3 share three bytes: 23 61 45 holds 0x123 and 0x456.
  const std::size_t cells = std::size_t{FAT} * SECTOR_SIZE + 3;
  disk.set(cells, 0x23);
  disk.set(cells + 1, 0x61);
  disk.set(cells + 2, 0x45);
  Fat12Layout layout;
  ASSERT_TRUE(find_fat12_layout(disk.view(), 1440, layout));
  EXPECT_EQ(fat12_cell(disk.view(), layout, 2), 0x123U);
  EXPECT_EQ(fat12_cell(disk.view(), layout, 3), 0x456U);
  // And the helper that writes them, over many neighbours.
  for (std::uint32_t c = 2; c < 40; ++c) disk.fat(c, (c * 0x93U) & 0xFFFU);
  for (std::uint32_t c = 2; c < 40; ++c) {
    EXPECT_EQ(fat12_cell(disk.view(), layout, c), (c * 0x93U) & 0xFFFU) << c;
  }
}

TEST(Fat12Test, TakesTheLayoutFromASaneBpbElseFromTheMediaByte) {
  struct Case {
    const char* name;
    unsigned media;         // the FAT's first byte
    bool bpb;               // a BPB of a 720 KB disk with 224 root entries
    unsigned total;         // its total sectors
    std::uint64_t length;   // the image's, in sectors
    bool found;
    std::uint32_t total_sectors, per_cluster, fat_sectors, root_sectors, clusters;
  } const cases[] = {
      {"F8: one side, 80 tracks of 9", 0xF8, false, 0, 720, true, 720, 2, 2, 7, 354},
      {"F9: two sides, 80 of 9", 0xF9, false, 0, 1440, true, 1440, 2, 3, 7, 713},
      {"FA: one side, 80 of 8", 0xFA, false, 0, 640, true, 640, 2, 1, 7, 315},
      {"FB: two sides, 80 of 8", 0xFB, false, 0, 1280, true, 1280, 2, 2, 7, 634},
      {"FC: one side, 40 of 9", 0xFC, false, 0, 360, true, 360, 1, 2, 4, 351},
      {"FD: two sides, 40 of 9", 0xFD, false, 0, 720, true, 720, 2, 2, 7, 354},
      {"FE: one side, 40 of 8", 0xFE, false, 0, 320, true, 320, 1, 1, 4, 313},
      {"FF: two sides, 40 of 8", 0xFF, false, 0, 640, true, 640, 2, 1, 7, 315},
      {"F0: 1.44 MB", 0xF0, false, 0, 2880, true, 2880, 1, 9, 14, 2847},
      {"F0 on an image of 2.88 MB", 0xF0, false, 0, 5760, true, 5760, 2, 9, 15, 2863},
      {"F0 on an image of no size", 0xF0, false, 0, 0, true, 2880, 1, 9, 14, 2847},
      {"a sane BPB wins", 0xF9, true, 1440, 1440, true, 1440, 2, 3, 14, 709},
      {"zero sectors in the BPB", 0xF9, true, 0, 1440, true, 1440, 2, 3, 7, 713},
      {"more sectors than any floppy", 0xF9, true, 9000, 1440, true, 1440, 2, 3, 7, 713},
      {"a media byte MSX-DOS does not use, no BPB", 0xF1, false, 0, 1440, false, 0, 0, 0, 0, 0},
      {"an absurd BPB and no media byte", 0x00, true, 60000, 1440, false, 0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Disk disk;
    disk.set_media(c.media);
    if (c.bpb) {
      disk.set_bpb({.bytes_per_sector = 512,
                    .sectors_per_cluster = 2,
                    .reserved_sectors = 1,
                    .fat_count = 2,
                    .root_entries = 224,
                    .total_sectors = c.total,
                    .media = 0xF9,
                    .fat_sectors = 3});
    }
    Fat12Layout layout;
    ASSERT_EQ(find_fat12_layout(disk.view(), c.length, layout), c.found);
    if (!c.found) continue;
    EXPECT_EQ(layout.from_bpb, c.bpb && c.total == 1440);
    EXPECT_EQ(layout.total_sectors, c.total_sectors);
    EXPECT_EQ(layout.sectors_per_cluster, c.per_cluster);
    EXPECT_EQ(layout.fat_sectors, c.fat_sectors);
    EXPECT_EQ(layout.root_sectors, c.root_sectors);
    EXPECT_EQ(layout.clusters, c.clusters);
  }
}

TEST(Fat12Test, FindsEachDamagedChainAndListsWhatCanBeRead) {
  Disk disk;
  disk.entry(ROOT, 0, "LOOP    BIN", ARCHIVE, 2, 5 * 1024);
  disk.chain({2, 3});
  disk.fat(3, 2);  // back to the start
  disk.entry(ROOT, 1, "OFF     BIN", ARCHIVE, 6, 2 * 1024);
  disk.fat(6, 0xF00);  // past the last cluster
  disk.entry(ROOT, 2, "BAD     BIN", ARCHIVE, 5000, 100);  // no such cluster
  disk.entry(ROOT, 3, "EMPTY   BIN", ARCHIVE, 0, 0);
  disk.entry(ROOT, 4, "NONE    BIN", ARCHIVE, 0, 100);       // a size, no cluster
  disk.entry(ROOT, 5, "SHORT   BIN", ARCHIVE, 8, 3 * 1024);  // 3 clusters' worth in 1
  disk.chain({8});
  disk.entry(ROOT, 6, "LONG    BIN", ARCHIVE, 9, 100);  // 1 cluster's worth in 2
  disk.chain({9, 10});
  disk.entry(ROOT, 7, "FREE    BIN", ARCHIVE, 11, 2 * 1024);
  disk.fat(11, 12);  // into a free cluster
  disk.entry(ROOT, 8, "RESERVEDBIN", ARCHIVE, 13, 2 * 1024);
  disk.fat(13, 0xFF7);  // into a bad one
  const std::vector<Listed> expected{
      {"LOOP.BIN", {sector(2), sector(2, 1), sector(3), sector(3, 1)}, Damage::loops},
      {"OFF.BIN", {sector(6), sector(6, 1)}, Damage::runs_off},
      {"BAD.BIN", {}, Damage::bad_start},
      {"EMPTY.BIN", {}, Damage::none},
      {"NONE.BIN", {}, Damage::short_chain},
      {"SHORT.BIN", {sector(8), sector(8, 1)}, Damage::short_chain},
      {"LONG.BIN", {sector(9)}, Damage::long_chain},
      {"FREE.BIN", {sector(11), sector(11, 1)}, Damage::free_cluster},
      {"RESERVED.BIN", {sector(13), sector(13, 1)}, Damage::runs_off},
  };
  EXPECT_EQ(listing_of(disk), expected);
}

// Two files on one cluster are both damaged, and each is listed whole,
// whichever entry comes first.
TEST(Fat12Test, CrossLinkedFilesAreListedTheSameInEitherOrder) {
  for (const bool shared_first : {false, true}) {
    SCOPED_TRACE(shared_first ? "the newcomer first" : "the owner first");
    Disk disk;
    disk.entry(ROOT, shared_first ? 1 : 0, "OWNER   TXT", ARCHIVE, 2, 2048);
    disk.chain({2, 3});
    disk.entry(ROOT, shared_first ? 0 : 1, "OTHER   TXT", ARCHIVE, 4, 2048);
    disk.chain({4});
    disk.fat(4, 3);  // into OWNER.TXT's second cluster
    const auto listing = read_listing(disk);
    for (std::uint32_t i = 0; i < 2; ++i) {
      const ListedEntry& entry = listing->entries[i];
      const auto sectors = sectors_of(*listing, entry);
      const bool owner = (i == 0) != shared_first;
      EXPECT_EQ(entry.damage, Damage::cross_linked);
      const std::vector<std::uint16_t> expected =
          owner ? std::vector<std::uint16_t>{sector(2), sector(2, 1), sector(3), sector(3, 1)}
                : std::vector<std::uint16_t>{sector(4), sector(4, 1), sector(3), sector(3, 1)};
      EXPECT_EQ(std::vector<std::uint16_t>(sectors.begin(), sectors.end()), expected);
    }
  }
}

TEST(Fat12Test, FoldersThatContainThemselvesAreNoFoldersOrNestTooDeepEnd) {
  Disk self;
  self.folder(ROOT, 0, "D          ", 2);
  self.entry(sector_of_cluster(2), 2, "E          ", FOLDER, 2, 0);  // itself again
  self.entry(sector_of_cluster(2), 3, "F       TXT", ARCHIVE, 3, 10);
  self.chain({3});
  EXPECT_EQ(listing_of(self), (std::vector<Listed>{{"D", {sector(2), sector(2, 1)},
                                                     Damage::cross_linked},
                                                    {"D/E", {}, Damage::cross_linked},
                                                    {"D/F.TXT", {sector(3)}, Damage::none}}));

  // A folder entry that points into a file's bytes: its "entries" are not
  // read.
  Disk into_file;
  into_file.entry(ROOT, 0, "A       TXT", ARCHIVE, 2, 1024);
  into_file.chain({2});
  into_file.entry(ROOT, 1, "G          ", FOLDER, 2, 0);
  into_file.entry(sector_of_cluster(2), 0, "GARBAGE TXT", ARCHIVE, 5, 10);
  const auto listed = listing_of(into_file);
  ASSERT_EQ(listed.size(), 2U);
  EXPECT_EQ(listed[0].damage, Damage::cross_linked);
  EXPECT_EQ(listed[1].path, "G");
  EXPECT_EQ(listed[1].damage, Damage::not_a_folder);

  // Forty folders, each in the one before: read to the depth limit, and
  // the first one too deep listed and counted.
  Disk deep;
  deep.folder(ROOT, 0, "D          ", 2);
  for (std::uint32_t c = 2; c < 42; ++c) deep.folder(sector_of_cluster(c), 2, "D          ", c + 1, c);
  const auto listing = read_listing(deep);
  ASSERT_EQ(listing->entries.size(), std::size_t{MAX_FOLDER_DEPTH} + 1);
  EXPECT_EQ(listing->too_deep_folders, 1U);
  const std::uint32_t last = MAX_FOLDER_DEPTH;
  EXPECT_TRUE(listing->entries[last].too_deep);
  EXPECT_EQ(path_text(*listing, last).size(), std::size_t{MAX_FOLDER_DEPTH + 1} * 2 - 1);
  for (std::uint32_t i = 0; i < last; ++i) EXPECT_FALSE(listing->entries[i].too_deep) << i;
}

TEST(Fat12Test, SkipsWhatIsNotAFileAndEscapesNames) {
  Disk disk;
  std::string deleted = "GONE    TXT";
  deleted[0] = '\xE5';
  std::string kanji = "XNAME   TXT";
  kanji[0] = '\x05';  // a name that starts with the byte E5
  std::string odd = "A\x81<B\\/  T\x7F ";
  disk.entry(ROOT, 0, "VOLUME  LBL", dir_entry::ATTR_VOLUME, 0, 0);
  disk.entry(ROOT, 1, deleted, ARCHIVE, 0, 0);
  disk.entry(ROOT, 2, "LONGNAME   ", dir_entry::ATTR_LONG_NAME, 0, 0);
  disk.entry(ROOT, 3, ".          ", FOLDER, 0, 0);
  disk.entry(ROOT, 4, "..         ", FOLDER, 0, 0);
  disk.entry(ROOT, 5, kanji, ARCHIVE, 0, 0);
  disk.entry(ROOT, 6, odd, ARCHIVE, 0, 0);
  disk.entry(ROOT, 7, "NOEXT      ", ARCHIVE, 0, 0);
  disk.entry(ROOT, 8, ".HIDDEN    ", ARCHIVE, 0, 0);  // a dot, but not "." or ".."
  disk.entry(ROOT, 9, "        TXT", ARCHIVE, 0, 0);  // a name of spaces
  disk.entry(ROOT, 10, std::string("\0AFTEREND  ", 11), ARCHIVE, 0, 0);  // the end marker
  disk.entry(ROOT, 11, "NEVER   TXT", ARCHIVE, 0, 0);
  const std::vector<Listed> expected{{"\\xE5NAME.TXT", {}},
                                     {"A\\x81\\x3CB\\x5C\\x2F.T\\x7F", {}},
                                     {"NOEXT", {}},
                                     {".HIDDEN", {}},
                                     {"\\x20.TXT", {}}};
  EXPECT_EQ(listing_of(disk), expected);
}

TEST(Fat12Test, CountsClustersInUseByNoEntry) {
  Disk disk;
  disk.entry(ROOT, 0, "A       TXT", ARCHIVE, 2, 100);
  disk.chain({2});
  disk.chain({7, 8});  // nobody's
  disk.fat(9, 0xFF7);  // a bad cluster is the disk's, not lost
  const auto listing = read_listing(disk);
  EXPECT_EQ(listing->lost_clusters, 2U);
  EXPECT_TRUE(listing->lost[7] && listing->lost[8]);
}

// --- The change report ----------------------------------------------------

// The report of the records of AFTER's sectors in SECTORS, applied to
// BEFORE.
std::unique_ptr<ChangeReport> report_of(const Disk& before, const Disk& after,
                                        const std::vector<std::uint32_t>& sectors) {
  auto report = std::make_unique<ChangeReport>();
  start_report(*report, before.bytes, 737280);
  for (const std::uint32_t s : sectors) {
    add_sav_record(*report, {s, std::span(after.bytes).subspan(std::size_t{s} * 512).first<512>()});
  }
  finish_report(*report, 0);
  return report;
}

std::string json_of(const ChangeReport& report) {
  std::string json;
  report_json(report, json);
  return json;
}

// The warnings as savinfo prints them, one a line.
std::string warnings_of(const ChangeReport& report) {
  std::string text;
  for (const Remark& warning : report.warnings) {
    const auto sentence = remark_text(report, warning);
    text += "warning: " + std::string(warning_kind_name(static_cast<WarningKind>(warning.kind))) +
            ": " + std::string(sentence.data(), sentence.size()) + "\n";
  }
  return text;
}

// The files that are not the same, as savinfo prints them.
std::string changes_of(const ChangeReport& report) {
  std::string text;
  for (const FileChange& file : report.files) {
    if (file.change == Change::same) continue;
    std::string path;
    append_file_path(path, report, file);
    text += std::string(1, "AMD"[static_cast<int>(file.change)]) + ' ' + path + "\n";
  }
  return text;
}

// A.TXT, 100 bytes in cluster 2; then a session that adds B.TXT, 100
// bytes in cluster 5, whose second sector is slack that nothing writes.
struct Session {
  Disk before;
  Disk after;
  Session() {
    before.entry(ROOT, 0, "A       TXT", ARCHIVE, 2, 100);
    before.chain({2});
    before.set(std::size_t{sector_of_cluster(2)} * 512, 'a');
    after = before;
    after.entry(ROOT, 1, "B       TXT", ARCHIVE, 5, 100);
    after.chain({5});
    after.set(std::size_t{sector_of_cluster(5)} * 512, 'b');
  }
};

TEST(ChangeReportTest, GivesEachFileItsChangeAndSectorsAsJson) {
  const Session session;
  // Sector 1000 lies in a free cluster: it belongs to no file.
  const auto report =
      report_of(session.before, session.after, {1, 4, ROOT, sector_of_cluster(5), 1000});
  EXPECT_EQ(json_of(*report),
            "{\"filesystem\": true, \"image\": {\"blank\": false, \"like_sav\": false}, \"files\": ["
            "{\"path\": \"B.TXT\", \"change\": \"added\", \"before\": null, \"after\": 100, "
            "\"damage\": null, \"readable\": 100, \"sectors\": [20]}, "
            "{\"path\": \"A.TXT\", \"change\": \"same\", \"before\": 100, \"after\": 100, "
            "\"damage\": null, \"readable\": 100, \"sectors\": [14]}], "
            "\"areas\": {\"boot\": false, \"fats\": true, \"directories\": true, \"unowned\": 1}, "
            "\"warnings\": [], \"notes\": []}");
}

TEST(ChangeReportTest, OtherDiskCountsOnlyTheSectorsThatHoldAFilesBytes) {
  const Session session;
  // The slack after B.TXT's 100 bytes was free before and is not written:
  // still the right disk.
  EXPECT_EQ(warnings_of(*report_of(session.before, session.after,
                                   {1, 4, ROOT, sector_of_cluster(5)})),
            "");
  // Its bytes themselves not written: they would be whatever was there.
  EXPECT_EQ(warnings_of(*report_of(session.before, session.after, {1, 4, ROOT})),
            testing::other_disk("B.TXT").line());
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

// What each kind of session, or of wrong disk, leaves: a table of pairs
// made from one disk with a file and a folder.
TEST(ChangeReportTest, JudgesWhatTheMergeLeaves) {
  Disk disk;
  disk.entry(ROOT, 0, "A       TXT", ARCHIVE, 2, 2048);
  disk.chain({2, 3});
  disk.folder(ROOT, 1, "SUB        ", 4);
  disk.entry(sector_of_cluster(4), 2, "C       TXT", ARCHIVE, 5, 100);
  disk.chain({5});
  for (std::size_t i = std::size_t{sector_of_cluster(2)} * SECTOR_SIZE;
       i < std::size_t{sector_of_cluster(4)} * SECTOR_SIZE; ++i) {
    disk.set(i, static_cast<unsigned>('a' + (i / SECTOR_SIZE) % 26));
  }
  const std::uint32_t sub = sector_of_cluster(4);

  struct Case {
    const char* name;
    Disk after;
    std::vector<std::uint32_t> sav;
    std::string changes, warnings;
  };
  std::vector<Case> cases;
  {
    Case c{"a rename: only the root is written", disk, {ROOT}, "A Z.TXT\nD A.TXT\n", ""};
    c.after.entry(ROOT, 0, "Z       TXT", ARCHIVE, 2, 2048);
    cases.push_back(c);
  }
  {
    Case c{"a move into a folder", disk, {ROOT, sub}, "A SUB/A.TXT\nD A.TXT\n", ""};
    c.after.set(testing::entry_offset(ROOT, 0), dir_entry::DELETED);
    c.after.entry(sub, 3, "A       TXT", ARCHIVE, 2, 2048);
    cases.push_back(c);
  }
  {
    Case c{"a file appended to", disk, {1, 4, ROOT, sector_of_cluster(6)}, "M A.TXT\n", ""};
    c.after.entry(ROOT, 0, "A       TXT", ARCHIVE, 2, 2548);
    c.after.chain({2, 3, 6});
    cases.push_back(c);
  }
  {
    Case c{"a file renamed and appended to", disk, {1, 4, ROOT, sector_of_cluster(6)},
           "A Z.TXT\nD A.TXT\n", ""};
    c.after.entry(ROOT, 0, "Z       TXT", ARCHIVE, 2, 2548);
    c.after.chain({2, 3, 6});
    cases.push_back(c);
  }
  {
    Case c{"another disk's file where this disk's file goes on", disk, {1, 4, ROOT},
           "A GAME.BAS\nD A.TXT\n", testing::other_disk("GAME.BAS").line()};
    c.after.entry(ROOT, 0, "GAME    BAS", ARCHIVE, 3, 1000);
    c.after.chain({3});
    c.after.fat(2, 0);
    cases.push_back(c);
  }
  {
    Case c{"another disk's FAT, the directory not written", disk, {1, 4}, "M A.TXT\n",
           testing::damage("A.TXT: " + testing::CHAIN_ENDS_EARLY).line()};
    c.after.chain({2});
    c.after.fat(3, 0);
    cases.push_back(c);
  }
  {
    Case c{"a folder entry pointing into a file's bytes", disk, {ROOT}, "",
           testing::damage("A.TXT: " + testing::SHARES_CLUSTERS + "; G: " +
                           testing::HOLDS_NO_FOLDER)
               .line()};
    c.after.entry(ROOT, 2, "G          ", FOLDER, 2, 0);
    cases.push_back(c);
  }
  {
    Case c{"a FAT with a chain that no entry reaches", disk, {1, 4}, "",
           testing::damage(testing::lost_clusters("2")).line()};
    c.after.chain({20, 21});
    cases.push_back(c);
  }
  for (const bool first : {true, false}) {
    // Its entry before the owner's, or after: the same answer.
    Case c{first ? "a file pointed at another's clusters, listed first"
                 : "a file pointed at another's clusters, listed last",
           disk, {ROOT}, "A X.TXT\n",
           testing::other_disk("X.TXT").line() +
               testing::damage(std::string("A.TXT: ").append(testing::SHARES_CLUSTERS)
                                   .append("; X.TXT: ")
                                   .append(testing::SHARES_CLUSTERS))
                   .line()};
    if (first) {
      c.after.entry(ROOT, 0, "X       TXT", ARCHIVE, 3, 512);
      c.after.entry(ROOT, 2, "A       TXT", ARCHIVE, 2, 2048);
    } else {
      c.after.entry(ROOT, 2, "X       TXT", ARCHIVE, 3, 512);
    }
    cases.push_back(c);
  }
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto report = report_of(disk, c.after, c.sav);
    EXPECT_EQ(changes_of(*report), c.changes);
    EXPECT_EQ(warnings_of(*report), c.warnings);
  }
}

// Damage the disk already had is not the sav file's doing, wherever its
// entries stand after the merge.
TEST(ChangeReportTest, DamageTheDiskAlreadyHadIsNotBlamed) {
  Disk disk;
  disk.entry(ROOT, 0, "LOOP    BIN", ARCHIVE, 2, 5 * 1024);
  disk.chain({2, 3});
  disk.fat(3, 2);
  disk.chain({30});  // a lost cluster
  Disk after = disk;
  after.entry(ROOT, 0, "RENAMED BIN", ARCHIVE, 2, 5 * 1024);
  after.entry(ROOT, 1, "NEW     TXT", ARCHIVE, 10, 100);
  after.chain({10});
  const auto report = report_of(disk, after, {1, 4, ROOT, sector_of_cluster(10)});
  EXPECT_EQ(changes_of(*report), "A NEW.TXT\nA RENAMED.BIN\nD LOOP.BIN\n");
  EXPECT_EQ(warnings_of(*report), "");
}

TEST(ChangeReportTest, NotesASavFileTheDiskAlreadyHolds) {
  const Session session;
  const auto report = report_of(session.after, session.after, {1, 4, ROOT, sector_of_cluster(5)});
  EXPECT_EQ(warnings_of(*report), "");
  ASSERT_EQ(report->notes.size(), 1U);
  EXPECT_EQ(report->notes[0].kind, static_cast<std::uint8_t>(NoteKind::already_merged));
  EXPECT_EQ(report_of(session.before, session.after, {1})->notes.size(), 0U);
}

// Where the sav file cannot be merged as it is, the report says what
// log2img would do.
TEST(ChangeReportTest, SaysWhatLog2imgWouldDoWithASavFileItCannotApplyWhole) {
  const Session session;
  const auto farthest = [&](std::uint32_t sector, std::uint64_t trailing) {
    auto report = std::make_unique<ChangeReport>();
    start_report(*report, session.before.bytes, 737280);
    for (const std::uint32_t s : {1U, 4U, ROOT, sector_of_cluster(5)}) {
      add_sav_record(*report,
                     {s, std::span(session.after.bytes).subspan(std::size_t{s} * 512).first<512>()});
    }
    add_sav_record(*report, {sector, std::span(session.after.bytes).first<512>()});
    finish_report(*report, trailing);
    return warnings_of(*report);
  };
  EXPECT_EQ(farthest(5759, 0), "");
  EXPECT_EQ(farthest(0xFFFFFFFF, 0),
            testing::grows_image("4,294,967,295", "2,199,023,255,552").line());
  EXPECT_EQ(farthest(100, 452), testing::cut_record("452", "5").line());
}

}  // namespace
}  // namespace savtools

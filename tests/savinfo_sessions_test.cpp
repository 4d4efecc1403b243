// savinfo on real sessions: over every kind of FAT12 floppy that mkfs.fat
// and mformat make (720 KB, 360 KB, 1.44 MB, a layout of their own, and
// MSX disks whose boot sector holds no BPB, at every media byte MSX-DOS
// uses), mtools runs random sessions (files made, appended to, cut
// short, rewritten, deleted, renamed and moved; folders made, removed,
// renamed and moved), and the sav file holds what the session wrote.
//
// On the disk the session ran on, savinfo must give the true lines (as the
// session's own record of its files has them) with status 0, and log2img
// must rebuild the session's disk, which fsck.fat finds clean.  On a wrong
// disk (blank, freshly formatted, E5-filled, random bytes, another disk of
// the same kind), whenever the merge would lose or garble a file, as
// mtools and fsck.fat read the merged disk, savinfo must warn.
//
// SAVTOOLS_SESSIONS sets the sessions a kind of disk gets (default 2), and
// SAVTOOLS_WRONG_SESSIONS how many of them are tried on wrong disks too
// (default 1).  To replay one failure: SAVTOOLS_KIND (the kind's name) and
// SAVTOOLS_FIRST_SESSION (the first session tried); SAVTOOLS_KEEP (a
// folder) keeps the files of each pair that fails there.
#include <algorithm>
#include <cstdlib>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/fat12_disk.hpp"
#include "support/program_test.hpp"

namespace savtools::testing {
namespace {

constexpr std::size_t SECTOR = 512;

struct DiskKind {
  std::string name;
  std::vector<std::string> make;  // a command that makes "new.dsk"
  std::size_t bytes;              // its length, made with truncate where needed
  bool strip_bpb;                 // the boot sector then emptied: an MSX disk
  std::size_t capacity;           // the bytes its files may take in a session
};

std::vector<std::string> mkfs(std::vector<std::string> options, const std::string& kilobytes) {
  std::vector<std::string> command{"mkfs.fat", "-F", "12", "--invariant", "-C"};
  command.insert(command.end(), options.begin(), options.end());
  command.insert(command.end(), {"new.dsk", kilobytes});
  return command;
}

// An MSX disk of media byte MEDIA, as MSX-DOS lays it out.
DiskKind msx_disk(const std::string& media, const std::string& geometry, std::size_t kilobytes,
                  bool small) {
  return {"MSX media " + media + ", no BPB",
          mkfs({"-s", small ? "1" : "2", "-f", "2", "-r", small ? "64" : "112", "-M",
                "0x" + media, "-g", geometry},
               std::to_string(kilobytes)),
          kilobytes * 1024, true, kilobytes * 1024 / 4};
}

const std::vector<DiskKind>& disk_kinds() {
  static const std::vector<DiskKind> kinds{
      {"mkfs.fat 720 KB", mkfs({}, "720"), 737280, false, 200000},
      {"mkfs.fat 360 KB", mkfs({}, "360"), 368640, false, 100000},
      {"mkfs.fat 1.44 MB", mkfs({}, "1440"), 1474560, false, 300000},
      {"mformat 720 KB", {"mformat", "-i", "new.dsk", "-f", "720", "::"}, 737280, false, 200000},
      {"mformat 360 KB", {"mformat", "-i", "new.dsk", "-f", "360", "::"}, 368640, false, 100000},
      {"mformat 1.44 MB", {"mformat", "-i", "new.dsk", "-f", "1440", "::"}, 1474560, false,
       300000},
      {"1 FAT, clusters of 1 sector, 64 root entries",
       mkfs({"-s", "1", "-f", "1", "-r", "64"}, "720"), 737280, false, 200000},
      {"MSX media F0, no BPB", mkfs({}, "1440"), 1474560, true, 300000},
      msx_disk("F8", "1/9", 360, false),
      msx_disk("F9", "2/9", 720, false),
      msx_disk("FA", "1/8", 320, false),
      msx_disk("FB", "2/8", 640, false),
      msx_disk("FC", "1/9", 180, true),
      msx_disk("FD", "2/9", 360, false),
      msx_disk("FE", "1/8", 160, true),
      msx_disk("FF", "2/8", 320, false),
  };
  return kinds;
}

using Model = std::map<std::string, Bytes>;  // path: the file's bytes

Bytes random_bytes(std::mt19937& random, std::size_t length) {
  Bytes bytes(length, '\0');
  for (char& c : bytes) c = static_cast<char>(random() & 0xFFU);
  return bytes;
}

// The sector number of the record at AT of a sav file.
std::size_t sector_number(const Bytes& sav, std::size_t at) {
  std::size_t sector = 0;
  for (std::size_t i = 4; i-- > 0;) sector = sector * 256 + static_cast<unsigned char>(sav[at + i]);
  return sector;
}

std::size_t pick(std::mt19937& random, std::size_t count) {
  return std::uniform_int_distribution<std::size_t>(0, count - 1)(random);
}

// A field of the BPB, COUNT bytes little-endian.
std::size_t bpb_field(const Bytes& disk, std::size_t at, std::size_t count) {
  std::size_t value = 0;
  for (std::size_t i = count; i-- > 0;) value = value * 256 + static_cast<unsigned char>(disk[at + i]);
  return value;
}

// The sector of cluster 2, after the boot area, the FATs and the root
// folder, as the disk's BPB lays them out.
std::size_t first_data_sector(const Bytes& disk) {
  const std::size_t root_entries = bpb_field(disk, bpb::ROOT_ENTRIES, 2);
  return bpb_field(disk, bpb::RESERVED_SECTORS, 2) +
         bpb_field(disk, bpb::FAT_COUNT, 1) * bpb_field(disk, bpb::FAT_SECTORS, 2) +
         (root_entries * dir_entry::SIZE + SECTOR - 1) / SECTOR;
}

// What savinfo prints for two states of the files: added, changed and
// deleted, each group ordered by path.
std::string expected_lines(const Model& before, const Model& after) {
  std::string added;
  std::string changed;
  std::string deleted;
  for (const auto& [path, bytes] : after) {
    const auto old = before.find(path);
    if (old == before.end()) {
      added += "A\t" + path + "\n";
    } else if (old->second != bytes) {
      changed += "M\t" + path + "\n";
    }
  }
  for (const auto& [path, bytes] : before) {
    if (!after.contains(path)) deleted += "D\t" + path + "\n";
  }
  return added + changed + deleted;
}

class SessionTest : public ProgramTest {
 protected:
  void SetUp() override {
    for (const char* tool : {"mformat", "mcopy", "mdel", "mmd", "mrd", "mren", "mmove",
                             "mdeltree", "mtype", "mkfs.fat", "fsck.fat"}) {
      if (find_on_path(tool).empty()) {
        GTEST_SKIP() << tool << " is not installed (Debian packages mtools and dosfstools)";
      }
    }
    // mtools would refuse the geometries of the MSX disks.
    setenv("MTOOLS_SKIP_CHECK", "1", 1);
  }

  ProgramResult tool(std::vector<std::string> command) const {
    command[0] = find_on_path(command[0]);
    return run_command(command);
  }

  // Runs an mtools command of the session; false when it failed.
  bool session_step(std::vector<std::string> command) {
    const ProgramResult result = tool(std::move(command));
    EXPECT_EQ(result.status, 0) << result.err;
    return result.status == 0;
  }

  Bytes make_disk(const DiskKind& kind) {
    std::filesystem::remove(file("new.dsk"));
    if (kind.make[0] == "mformat") put("new.dsk", Bytes(kind.bytes, '\0'));
    const ProgramResult made = tool(kind.make);
    EXPECT_EQ(made.status, 0) << made.err;
    Bytes disk = get("new.dsk");
    EXPECT_EQ(disk.size(), kind.bytes);
    return disk;
  }

  // Copies a file onto the disk.  An emulator's sav file holds every
  // sector written, not only those that changed: the sectors of the file's
  // bytes are noted, to be recorded after the command.
  void copy_in(const std::string& disk, const std::string& path, const Bytes& bytes) {
    put("file.tmp", bytes);
    session_step({"mcopy", "-o", "-i", disk, "file.tmp", "::" + path});
    if (disk != "now.dsk" || bytes.empty()) return;
    const Bytes image = get(disk);
    const std::size_t per_cluster = bpb_field(image, bpb::SECTORS_PER_CLUSTER, 1);
    const std::size_t data_start = first_data_sector(image);
    // "::/PATH <2-6> <8-11>": runs of clusters.
    std::istringstream chain(tool({"mshowfat", "-i", disk, "::" + path}).out);
    std::string run;
    std::size_t left = (bytes.size() + SECTOR - 1) / SECTOR;
    chain >> run;
    while (chain >> run && left > 0) {
      const std::size_t dash = run.find('-');
      const std::size_t first = std::stoul(run.substr(1));
      const std::size_t last = dash == std::string::npos ? first : std::stoul(run.substr(dash + 1));
      for (std::size_t c = first; c <= last && left > 0; ++c) {
        for (std::size_t i = 0; i < per_cluster && left > 0; ++i, --left) {
          written_now_.insert(static_cast<std::uint32_t>(data_start + (c - 2) * per_cluster + i));
        }
      }
    }
  }

  // A few files in the root and in a folder, made on DISK, their names
  // starting with STEM.
  Model fill(const std::string& disk, std::mt19937& random, std::size_t capacity,
             const std::string& stem) {
    Model files;
    session_step({"mmd", "-i", disk, "::KEEP"});
    for (int i = 0; i < 5; ++i) {
      const std::string path = (i < 3 ? "" : "KEEP/") + stem +
                               std::to_string(random() % 100) + ".DAT";
      if (files.contains(path)) continue;
      const Bytes bytes = random_bytes(random, pick(random, capacity / 8));
      copy_in(disk, path, bytes);
      files[path] = bytes;
    }
    return files;
  }

  // The session: STEPS random commands on "now.dsk", its records written
  // as each command changed sectors.  Gives the sav file; FILES and
  // FOLDERS follow what the commands did.
  Bytes run_session(std::mt19937& random, Model& files, std::set<std::string>& folders,
                    std::size_t capacity) {
    Bytes sav;
    Bytes last = get("now.dsk");
    const std::size_t steps = 1 + pick(random, 25);
    written_.clear();
    for (std::size_t step = 0; step < steps; ++step) {
      written_now_.clear();
      if (!one_step(random, files, folders, capacity)) break;
      const Bytes now = get("now.dsk");
      std::set<std::uint32_t> written = written_now_;
      for (const std::uint32_t s : differing_sectors(last, now)) written.insert(s);
      sav += records_of(now, {written.begin(), written.end()});
      written_.insert(written.begin(), written.end());
      last = now;
    }
    return sav;
  }

  std::set<std::uint32_t> written_now_;  // by the command under way
  std::set<std::uint32_t> written_;      // by the whole session

  std::string new_name(std::mt19937& random, const std::string& folder, const Model& files,
                       const std::set<std::string>& folders, const char* stem,
                       const char* extension) const {
    for (;;) {
      std::string path = folder.empty() ? std::string() : folder + "/";
      path.append(stem).append(std::to_string(random() % 1000)).append(extension);
      if (!files.contains(path) && !folders.contains(path)) return path;
    }
  }

  static std::size_t total_bytes(const Model& files) {
    std::size_t total = 0;
    for (const auto& [path, bytes] : files) total += bytes.size();
    return total;
  }

  bool one_step(std::mt19937& random, Model& files, std::set<std::string>& folders,
                std::size_t capacity) {
    std::vector<std::string> all_folders{""};
    all_folders.insert(all_folders.end(), folders.begin(), folders.end());
    const std::string folder = all_folders[pick(random, all_folders.size())];
    std::vector<std::string> paths;
    for (const auto& [path, bytes] : files) paths.push_back(path);
    const std::string path = paths.empty() ? "" : paths[pick(random, paths.size())];
    const auto in = [](const std::string& inner, const std::string& outer) {
      return inner == outer || inner.starts_with(outer + "/");
    };
    const std::size_t room = capacity > total_bytes(files) ? capacity - total_bytes(files) : 0;
    switch (pick(random, 12)) {
      case 0:
      case 1: {  // a new file
        const std::string made = new_name(random, folder, files, folders, "F", ".TXT");
        const Bytes bytes = random_bytes(random, pick(random, std::min<std::size_t>(room, 20000) + 1));
        copy_in("now.dsk", made, bytes);
        files[made] = bytes;
        return true;
      }
      case 2: {  // appended to
        if (path.empty()) return true;
        const Bytes bytes = files[path] + random_bytes(random, pick(random, std::min<std::size_t>(room, 5000) + 1));
        copy_in("now.dsk", path, bytes);
        files[path] = bytes;
        return true;
      }
      case 3: {  // cut short, or rewritten with the same length or the same bytes
        if (path.empty()) return true;
        Bytes bytes = files[path];
        const std::size_t how = pick(random, 3);
        if (how == 0) bytes.resize(pick(random, bytes.size() + 1));
        if (how == 1 && !bytes.empty()) bytes[pick(random, bytes.size())] ^= 0x55;
        copy_in("now.dsk", path, bytes);
        files[path] = bytes;
        return true;
      }
      case 4: {  // deleted
        if (path.empty()) return true;
        files.erase(path);
        return session_step({"mdel", "-i", "now.dsk", "::" + path});
      }
      case 5:
      case 6: {  // renamed in its folder
        if (path.empty()) return true;
        const std::size_t slash = path.rfind('/');
        const std::string parent = slash == std::string::npos ? "" : path.substr(0, slash);
        const std::string renamed = new_name(random, parent, files, folders, "R", ".DAT");
        files[renamed] = files[path];
        files.erase(path);
        return session_step({"mren", "-i", "now.dsk", "::" + path,
                             "::" + renamed});
      }
      case 7: {  // moved to another folder
        if (path.empty()) return true;
        const std::string name = path.substr(path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1);
        const std::string moved = folder.empty() ? name : folder + "/" + name;
        if (files.contains(moved) || folders.contains(moved)) return true;
        files[moved] = files[path];
        files.erase(path);
        return session_step({"mmove", "-i", "now.dsk", "::" + path, "::" + moved});
      }
      case 8: {  // a new folder
        if (folder.size() > 40) return true;
        const std::string made = new_name(random, folder, files, folders, "D", "");
        folders.insert(made);
        return session_step({"mmd", "-i", "now.dsk", "::" + made});
      }
      case 9: {  // a folder removed, with all it holds
        if (folder.empty()) return true;
        std::erase_if(files, [&](const auto& file) { return in(file.first, folder); });
        std::erase_if(folders, [&](const std::string& f) { return in(f, folder); });
        return session_step({"mdeltree", "-i", "now.dsk", "::" + folder});
      }
      case 10: {  // a folder renamed
        if (folder.empty()) return true;
        const std::size_t slash = folder.rfind('/');
        const std::string parent = slash == std::string::npos ? "" : folder.substr(0, slash);
        const std::string renamed = new_name(random, parent, files, folders, "N", "");
        const auto move_under = [&](const std::string& p) {
          return renamed + p.substr(folder.size());
        };
        Model moved_files;
        for (const auto& [p, bytes] : files) moved_files[in(p, folder) ? move_under(p) : p] = bytes;
        std::set<std::string> moved_folders;
        for (const std::string& f : folders) moved_folders.insert(in(f, folder) ? move_under(f) : f);
        files = moved_files;
        folders = moved_folders;
        return session_step({"mren", "-i", "now.dsk", "::" + folder, "::" + renamed});
      }
      default: {  // an empty folder removed
        if (folder.empty()) return true;
        const bool empty =
            std::none_of(files.begin(), files.end(),
                         [&](const auto& file) { return in(file.first, folder); }) &&
            std::none_of(folders.begin(), folders.end(), [&](const std::string& f) {
              return f != folder && in(f, folder);
            });
        if (!empty) return true;
        folders.erase(folder);
        return session_step({"mrd", "-i", "now.dsk", "::" + folder});
      }
    }
  }

  // A disk as a user's system reads it: one whose boot sector holds no
  // BPB by the media byte that opens its FAT, which names its layout.
  Bytes readable(Bytes disk) const {
    if (disk.size() < 2 * SECTOR) return disk;
    const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(disk[at]); };
    const bool has_bpb = bpb_field(disk, bpb::BYTES_PER_SECTOR, 2) == SECTOR &&
                         byte(bpb::SECTORS_PER_CLUSTER) != 0 && byte(bpb::FAT_COUNT) != 0 &&
                         byte(bpb::MEDIA) >= 0xF0;
    if (has_bpb || byte(SECTOR + 1) != 0xFF || byte(SECTOR + 2) != 0xFF) return disk;
    const auto standard = standard_boot_.find(byte(SECTOR));
    if (standard != standard_boot_.end()) disk.replace(0, SECTOR, standard->second);
    return disk;
  }

  struct DiskView {
    bool file_system = false;
    bool clean = false;  // fsck.fat finds nothing
    Model files;
  };

  // The files on a disk, and whether fsck.fat finds it clean.
  DiskView view_of(const Bytes& disk) {
    put("check.dsk", readable(disk));
    DiskView view;
    view.file_system = tool({"mdir", "-i", "check.dsk", "::"}).status == 0;
    if (!view.file_system) return view;
    view.clean = tool({"fsck.fat", "-n", file("check.dsk").string()}).status == 0;
    std::istringstream listing(tool({"mdir", "-/", "-b", "-i", "check.dsk", "::"}).out);
    for (std::string line; std::getline(listing, line);) {
      if (!line.starts_with("::/") || line.ends_with("/")) continue;
      const std::string path = line.substr(3);
      const ProgramResult typed = tool({"mtype", "-i", "check.dsk", "::" + path});
      view.files[path] = typed.status == 0 ? typed.out : "(unreadable)";
    }
    return view;
  }

  // Whether merging gives a disk that loses or garbles a file: a file
  // system that fsck.fat finds broken where the image's was not, or a
  // file that holds neither what the session left in it nor what the
  // image held.
  bool garbled(const Bytes& merged, const Bytes& image, const Model& session_files) {
    const DiskView after = view_of(merged);
    const DiskView before = view_of(image);
    if (after.file_system && !after.clean && (!before.file_system || before.clean)) return true;
    return std::ranges::any_of(after.files, [&](const auto& file) {
      const auto left = session_files.find(file.first);
      const auto held = before.files.find(file.first);
      return !(left != session_files.end() && left->second == file.second) &&
             !(held != before.files.end() && held->second == file.second);
    });
  }

  // Whether the sav file holds any of the file system of the disk its
  // session ran on (DISK, with its BPB): its boot sector, FATs or root
  // folder, or the first sector of a folder.  A sav file of nothing but
  // files' bytes looks the same on any disk whose files lie there, and
  // nothing can tell it from a session that rewrote them.
  static bool holds_structure(const Bytes& sav, const Bytes& disk) {
    const std::size_t data_start = first_data_sector(disk);
    for (std::size_t at = 0; at + 516 <= sav.size(); at += 516) {
      const std::size_t s = sector_number(sav, at);
      const Bytes data = sav.substr(at + 4, SECTOR);
      if (s < data_start || (data.starts_with(".          ") && data.substr(32, 11) == "..         ")) {
        return true;
      }
    }
    return false;
  }

  // Keeps the files of a failing pair in SAVTOOLS_KEEP/NAME, if it is set.
  void keep(const std::string& name) const {
    const char* folder = std::getenv("SAVTOOLS_KEEP");
    if (folder == nullptr) return;
    const std::filesystem::path kept = std::filesystem::path(folder) / name;
    std::filesystem::create_directories(kept);
    for (const char* file_name : {"game.sav", "game.dsk", "wrong.dsk", "now.dsk"}) {
      if (std::filesystem::exists(file(file_name))) {
        std::filesystem::copy(file(file_name), kept / file_name,
                              std::filesystem::copy_options::overwrite_existing);
      }
    }
  }

  // The MSX disks' boot sectors with their BPBs, by media byte: the
  // layout that their media byte names.
  std::map<unsigned char, Bytes> standard_boot_;
};

// A whole number from the environment, or FALLBACK where it gives none.
int setting(const char* name, int fallback) {
  const char* text = std::getenv(name);
  if (text == nullptr) return fallback;
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  return end == text || value < 0 || value > 100000 ? fallback : static_cast<int>(value);
}

TEST_F(SessionTest, RightDisksGiveTheTrueLinesAndWrongOnesAWarning) {
  const int sessions = setting("SAVTOOLS_SESSIONS", 2);
  const int wrong_sessions = setting("SAVTOOLS_WRONG_SESSIONS", 1);
  const int first_session = setting("SAVTOOLS_FIRST_SESSION", 0);
  const char* only_kind = std::getenv("SAVTOOLS_KIND");
  for (const DiskKind& kind : disk_kinds()) {
    if (kind.strip_bpb) {
      const Bytes disk = make_disk(kind);
      standard_boot_[static_cast<unsigned char>(disk[SECTOR])] = disk.substr(0, SECTOR);
    }
  }
  std::size_t wrong_pairs = 0;
  std::size_t warned = 0;
  for (std::size_t k = 0; k < disk_kinds().size(); ++k) {
    const DiskKind& kind = disk_kinds()[k];
    if (only_kind != nullptr && kind.name != only_kind) continue;
    for (int session = first_session; session < sessions; ++session) {
      const auto seed = static_cast<std::uint32_t>(k * 1000 + static_cast<std::size_t>(session));
      SCOPED_TRACE(kind.name + ", session seed " + std::to_string(seed));
      std::mt19937 random(seed);
      put("now.dsk", make_disk(kind));
      Model files = fill("now.dsk", random, kind.capacity, "BASE");
      std::set<std::string> folders{"KEEP"};
      Bytes base = get("now.dsk");
      const Model before = files;
      Bytes sav = run_session(random, files, folders, kind.capacity);
      Bytes final_disk = get("now.dsk");
      const Bytes session_disk = final_disk;
      if (kind.strip_bpb) {
        base.replace(0, SECTOR, Bytes(SECTOR, '\0'));
        final_disk.replace(0, SECTOR, Bytes(SECTOR, '\0'));
      }
      // The sav file as an emulator might keep it: every write in order,
      // or each changed sector once in any order, or with sectors the
      // session left as they were.
      const std::size_t shape = pick(random, 3);
      if (shape == 1) {
        std::vector<Bytes> records;
        for (const std::size_t s : written_) {
          records.push_back(record(static_cast<std::uint32_t>(s), final_disk.substr(s * SECTOR, SECTOR)));
        }
        std::shuffle(records.begin(), records.end(), random);
        sav.clear();
        for (const Bytes& r : records) sav += r;
      } else if (shape == 2) {
        for (int extra = 0; extra < 5; ++extra) {
          const std::size_t s = pick(random, base.size() / SECTOR);
          if (base.substr(s * SECTOR, SECTOR) == final_disk.substr(s * SECTOR, SECTOR)) {
            sav.insert(0, record(static_cast<std::uint32_t>(s), base.substr(s * SECTOR, SECTOR)));
          }
        }
      }
      put("game.sav", sav);
      put("game.dsk", base);
      const ProgramResult right = run(savinfo_path(), {"game.sav", "game.dsk"});
      bool holds_nothing_new = !sav.empty();
      for (std::size_t at = 0; at + 516 <= sav.size(); at += 516) {
        const std::size_t s = sector_number(sav, at);
        if (sav.substr(at + 4, SECTOR) != base.substr(s * SECTOR, SECTOR)) holds_nothing_new = false;
      }
      EXPECT_EQ(right.err, holds_nothing_new ? note_line(ALREADY_MERGED) : "");
      EXPECT_EQ(right.out, expected_lines(before, files));
      EXPECT_EQ(right.status, 0);
      if (right.status != 0) keep("right-" + std::to_string(seed));
      put("merged.dsk", base);
      expect_run(run(log2img_path(), {"game.sav", "merged.dsk"}), 0, "");
      EXPECT_TRUE(get("merged.dsk") == final_disk) << "log2img did not rebuild the session's disk";
      EXPECT_FALSE(garbled(get("merged.dsk"), base, files));

      if (session >= wrong_sessions) continue;
      // The same sav file on wrong disks.
      std::mt19937 other_random(seed + 500);
      put("other.dsk", make_disk(kind));
      // Its files named otherwise: a file of the same name that begins
      // where the session's does is taken for the session's own, which
      // in-place rewrites cut short need (see savinfo(1)).
      fill("other.dsk", other_random, kind.capacity, "OTHR");
      Bytes other = get("other.dsk");
      Bytes formatted = make_disk(kind);
      if (kind.strip_bpb) {
        other.replace(0, SECTOR, Bytes(SECTOR, '\0'));
        formatted.replace(0, SECTOR, Bytes(SECTOR, '\0'));
      }
      const std::vector<std::pair<std::string, Bytes>> wrong{
          {"a blank image", Bytes(kind.bytes, '\0')},
          {"a freshly formatted disk", formatted},
          {"an image of E5 filler", Bytes(kind.bytes, '\xE5')},
          {"an image of random bytes", random_bytes(random, kind.bytes)},
          {"another disk", other},
      };
      for (const auto& [name, image] : wrong) {
        SCOPED_TRACE(name);
        put("wrong.dsk", image);
        const ProgramResult judged = run(savinfo_path(), {"game.sav", "wrong.dsk"});
        EXPECT_NE(judged.status, 2) << judged.err;
        expect_run(run(log2img_path(), {"game.sav", "wrong.dsk"}), 0, "");
        if (!garbled(get("wrong.dsk"), image, files) || !holds_structure(sav, session_disk)) {
          continue;
        }
        ++wrong_pairs;
        if (judged.status == 1) ++warned;
        if (judged.status != 1) {
          put("wrong.dsk", image);
          keep("wrong-" + std::to_string(seed) + "-" + std::to_string(wrong_pairs));
        }
        EXPECT_EQ(judged.status, 1) << "no warning, though the merge garbles a file:\n"
                                    << judged.out << judged.err;
      }
    }
  }
  RecordProperty("wrong_pairs_that_garble", static_cast<int>(wrong_pairs));
  RecordProperty("of_them_warned", static_cast<int>(warned));
}

}  // namespace
}  // namespace savtools::testing

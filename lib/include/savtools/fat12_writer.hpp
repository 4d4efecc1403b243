// A FAT12 writer beside the reader: puts a file into a folder (or
// replaces one of the same name), makes a folder, deletes a file or an
// empty folder, and leaves the disk as MSX-DOS would: the lowest free
// clusters in order, every FAT copy alike, the entry in the first free
// slot of its folder (a subfolder grows by one cluster when full), the
// date and time given.  It writes only into a disk that the checker finds
// whole, and refuses in words, writing nothing, where a change cannot be
// made.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "savtools/fat12.hpp"

namespace savtools {

enum class EditOutcome : std::uint8_t {
  done,
  no_file_system,  // the disk holds no FAT12 file system
  damaged,         // the checker finds the file system broken: nothing is written into it
  no_folder,       // the folder named is not on the disk
  no_room,         // not enough free clusters: see the bytes free and needed
  root_full,       // the root folder has no free entry, and cannot grow
  no_file,         // nothing of that name to delete
  not_empty,       // a folder that still holds entries is not deleted
  name_taken,      // a new folder's name is there already
};

// A date and time as DOS keeps them, to the even second.
struct DosTime {
  unsigned year = 1980;  // 1980 to 2107
  unsigned month = 1;
  unsigned day = 1;
  unsigned hour = 0;
  unsigned minute = 0;
  unsigned second = 0;
};

// The 8.3 name that a file from the computer gets in a folder: upper
// case, every character DOS refuses made '_', the name and the extension
// cut to 8 and 3 characters, and where a name so changed meets another
// entry, "~1", "~2"... in its last characters.  A name that needed no
// change and meets a file replaces it.
struct MappedName {
  std::array<std::uint8_t, 11> name{};  // as on the disk, padded with spaces
  bool changed = false;   // not the name the computer gave, upper case aside
  bool replaces = false;  // an existing file of that name goes
};

struct EditResult {
  EditOutcome outcome = EditOutcome::done;
  MappedName mapped;            // of a file put on the disk
  std::uint64_t bytes_free = 0;   // with no_room, and from map_file_name: what the disk has free
  std::uint64_t bytes_needed = 0;  // and what the change needs
};

// A disk to write into: its first MAX_DISK_BYTES (every sector a floppy
// has) and its length in sectors.
struct WritableDisk {
  std::span<std::byte, MAX_DISK_BYTES> bytes;
  std::uint64_t sectors = 0;
};

// Folders and files are named by their paths as savinfo prints them
// ("SAVES/SLOT1.DAT"); the root folder is "".
[[nodiscard]] EditResult put_file(WritableDisk disk, std::string_view folder,
                                  std::string_view computer_name, std::span<const std::byte> bytes,
                                  const DosTime& time);
[[nodiscard]] EditResult make_folder(WritableDisk disk, std::string_view parent,
                                     std::string_view computer_name, const DosTime& time);
[[nodiscard]] EditResult delete_entry(WritableDisk disk, std::string_view path);

// The name a file would get, without writing: what put_file would map
// it to in that folder, and the bytes the disk has free.
[[nodiscard]] EditResult map_file_name(WritableDisk disk, std::string_view folder,
                                       std::string_view computer_name);

// Appends the 8.3 name as it is shown (NAME.EXT, escaped as paths are).
void append_mapped_name(std::string& text, const MappedName& name);

// What the outcome is, in words that follow "the change is refused:", and
// its name in the page's JSON.
std::string_view edit_outcome_text(EditOutcome outcome);
std::string_view edit_outcome_name(EditOutcome outcome);

}  // namespace savtools

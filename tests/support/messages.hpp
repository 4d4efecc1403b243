// What the programs say, word for word, for every test that checks it:
// the conversions' two errors, savinfo's troubles, each program's banner
// and usage, and savinfo's warnings and notes.  A text with names or
// numbers in it is made by a function that takes them as the report
// writes them.  The manual pages' test reads the same texts through
// savtools_messages (messages_main.cpp).
#pragma once

#include <cstdint>
#include <string>

namespace savtools::testing {

// The conversions' errors (log2img, img2log, diff2log), each a line of its
// own on standard error.
inline const std::string READ_ERROR = "Read error.";
inline const std::string WRITE_ERROR = "Write error.";
inline const std::string READ_ERROR_LINE = READ_ERROR + "\n";
inline const std::string WRITE_ERROR_LINE = WRITE_ERROR + "\n";

// savinfo's troubles, with status 2; a write that fails is WRITE_ERROR.
inline const std::string CANNOT_READ_SAV = "Cannot read the sav file.";
inline const std::string CANNOT_READ_DSK = "Cannot read the dsk file.";
inline const std::string OUT_OF_MEMORY = "Out of memory.";

// What each program shows where its operands are too few: its banner, an
// empty line, and its usage.
inline const std::string LOG2IMG_USAGE =
    "log2img Version 1.00\n\nUsage:log2img msxPlayer_sav_file dsk_file\n";
inline const std::string IMG2LOG_USAGE =
    "img2log Version 1.00\n\nUsage:img2log dsk_file msxPlayer_sav_file\n";
inline const std::string DIFF2LOG_USAGE =
    "diff2log Version 1.00\n\nUsage: diff2log old_dsk_file new_dsk_file msxPlayer_sav_file\n";
inline const std::string SAVINFO_USAGE =
    "savinfo Version 1.00\n\nUsage: savinfo msxPlayer_sav_file dsk_file\n";

// One of savinfo's warnings: its kind and its sentence.  savinfo writes it
// as "warning: KIND: SENTENCE", a line of its own.
struct Warning {
  std::string kind;
  std::string sentence;
  [[nodiscard]] std::string line() const { return "warning: " + kind + ": " + sentence + "\n"; }
};

inline const Warning SWAPPED{
    "swapped",
    "the sav file is not a run of sector records, but the image is one: the two files look "
    "swapped"};
inline const Warning NOT_A_SAV{
    "not-a-sav",
    "most sector numbers in the sav file lie past the end of the disk, so it is not a sav file "
    "of this disk"};
inline const Warning SAV_IS_A_DISK{"not-a-sav",
                                   "the sav file is a disk image, not a run of sector records"};
inline const Warning SAV_UNENDING{
    "not-a-sav",
    "the sav file goes on past 64 MiB without an end, as no sav file of a floppy does"};
inline const Warning BLANK_IMAGE{
    "blank-image",
    "a sav file holds only the sectors its session wrote; apply it to a copy of the disk it was "
    "saved from"};

// BLANK_IMAGE where the merged disk has files: NAMES are those that the
// sav file does not bring whole, joined by ", ".
Warning blank_image_missing(const std::string& names);
// NAMES are the files whose data would be wrong, joined by ", ".
Warning other_disk(const std::string& names);
// PROBLEMS are those the merge would make, joined by "; ": a file's path
// and ": " before one of the sentences below, or lost_clusters().
Warning damage(const std::string& problems);
Warning cut_record(const std::string& bytes_into_it, const std::string& whole_records);
Warning grows_image(const std::string& sector, const std::string& image_bytes);
Warning not_a_disk(std::uint64_t image_bytes);

inline const std::string CHAIN_ENDS_EARLY = "its cluster chain ends before its size";
inline const std::string SHARES_CLUSTERS = "it shares clusters with another file or folder";
inline const std::string HOLDS_NO_FOLDER = "its clusters hold no folder";
// COUNT, more than one.
std::string lost_clusters(const std::string& count);

// savinfo's notes, written as "note: SENTENCE", a line of its own.
inline const std::string NO_FILE_SYSTEM =
    "the disk holds no FAT12 file system (a game's own format, say), so no file is listed";
inline const std::string ALREADY_MERGED =
    "the disk already holds every sector of the sav file, as if it had been merged before";
std::string note_line(const std::string& sentence);

// A number as the report writes it, thousands marked with commas.
std::string with_commas(std::uint64_t number);

}  // namespace savtools::testing

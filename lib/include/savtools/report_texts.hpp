// Every sentence of the change report, for savinfo and the web page alike.
#pragma once

#include <string_view>

namespace savtools {

inline constexpr std::string_view BLANK_IMAGE_KIND = "blank-image";
inline constexpr std::string_view OTHER_DISK_KIND = "other-disk";
inline constexpr std::string_view DAMAGE_KIND = "damage";
inline constexpr std::string_view SWAPPED_KIND = "swapped";
inline constexpr std::string_view NOT_A_SAV_KIND = "not-a-sav";
inline constexpr std::string_view CUT_RECORD_KIND = "cut-record";
inline constexpr std::string_view GROWS_IMAGE_KIND = "grows-image";
inline constexpr std::string_view NOT_A_DISK_KIND = "not-a-disk";

inline constexpr std::string_view NO_FILE_SYSTEM_KIND = "no-file-system";
inline constexpr std::string_view ALREADY_MERGED_KIND = "already-merged";
inline constexpr std::string_view TOO_DEEP_KIND = "too-deep";

inline constexpr std::string_view BLANK_IMAGE_TEXT =
    "a sav file holds only the sectors its session wrote; apply it to a copy of the disk it "
    "was saved from";
// After it, around the names of the merged disk's files that the sav file
// does not bring whole.
inline constexpr std::string_view BLANK_IMAGE_FILES_BEFORE = "; on this image the data of ";
inline constexpr std::string_view BLANK_IMAGE_FILES_AFTER = " would be missing";
inline constexpr std::string_view SWAPPED_TEXT =
    "the sav file is not a run of sector records, but the image is one: the two files look "
    "swapped";
inline constexpr std::string_view NOT_A_SAV_TEXT =
    "most sector numbers in the sav file lie past the end of the disk, so it is not a sav file "
    "of this disk";
inline constexpr std::string_view SAV_IS_A_DISK_TEXT =
    "the sav file is a disk image, not a run of sector records";
inline constexpr std::string_view SAV_UNENDING_TEXT =
    "the sav file goes on past 64 MiB without an end, as no sav file of a floppy does";
// Around the bytes after the last whole record, and the records before.
inline constexpr std::string_view CUT_RECORD_BEFORE = "the sav file ends ";
inline constexpr std::string_view CUT_RECORD_MIDDLE =
    " into a record: log2img would stop there with \"Read error.\", having applied ";
// Around the sector of the farthest record and the length it gives.
inline constexpr std::string_view GROWS_IMAGE_BEFORE = "a record for sector ";
inline constexpr std::string_view GROWS_IMAGE_MIDDLE =
    " would make log2img lengthen the image to ";
inline constexpr std::string_view GROWS_IMAGE_AFTER =
    " bytes, past the largest floppy (2,949,120 bytes)";
// Around the image's size in bytes.
inline constexpr std::string_view NOT_A_DISK_BEFORE = "the image is ";
inline constexpr std::string_view NOT_A_DISK_AFTER =
    " bytes long, and no disk is: a disk image is a whole number of 512-byte sectors, from "
    "160 KB to 2.88 MB";
inline constexpr std::string_view NOT_A_DISK_LONGER =
    "the image is longer than 2.88 MB, and no floppy is";
// Around the names of the files whose data would be wrong.
inline constexpr std::string_view OTHER_DISK_BEFORE =
    "the sav file was saved from another disk: after the merge, the data of ";
inline constexpr std::string_view OTHER_DISK_AFTER = " would be wrong";
// Before the problems that the merge would make, joined by "; ".
inline constexpr std::string_view DAMAGE_BEFORE = "the merge would damage the file system: ";
inline constexpr std::string_view DAMAGE_LOST_ONE = "1 cluster would be in use by no file";
inline constexpr std::string_view DAMAGE_LOST_MANY = " clusters would be in use by no file";
inline constexpr std::string_view DAMAGE_GONE = "no FAT12 file system would be left";
// After the first few names or problems, when there are more.
inline constexpr std::string_view FILES_MORE = " more files";
inline constexpr std::string_view PROBLEMS_MORE = " more problems";

inline constexpr std::string_view NO_FILE_SYSTEM_NOTE =
    "the disk holds no FAT12 file system (a game's own format, say), so no file is listed";
inline constexpr std::string_view ALREADY_MERGED_NOTE =
    "the disk already holds every sector of the sav file, as if it had been merged before";
inline constexpr std::string_view TOO_DEEP_NOTE =
    "folders nested more than 16 deep are not read: ";

inline constexpr std::string_view DAMAGE_BAD_START = "its first cluster is not on the disk";
inline constexpr std::string_view DAMAGE_RUNS_OFF = "its cluster chain runs off the disk";
inline constexpr std::string_view DAMAGE_FREE_CLUSTER =
    "its cluster chain runs into a free cluster";
inline constexpr std::string_view DAMAGE_LOOPS = "its cluster chain loops";
inline constexpr std::string_view DAMAGE_SHORT_CHAIN = "its cluster chain ends before its size";
inline constexpr std::string_view DAMAGE_LONG_CHAIN = "its cluster chain goes on past its size";
inline constexpr std::string_view DAMAGE_CROSS_LINKED =
    "it shares clusters with another file or folder";
inline constexpr std::string_view DAMAGE_NOT_A_FOLDER = "its clusters hold no folder";

}  // namespace savtools

// Every sentence of the change report, for savinfo and the web page alike.
#pragma once

#include <string_view>

namespace savtools {

inline constexpr std::string_view BLANK_IMAGE_KIND = "blank-image";
inline constexpr std::string_view OTHER_DISK_KIND = "other-disk";
inline constexpr std::string_view SWAPPED_KIND = "swapped";
inline constexpr std::string_view NOT_A_SAV_KIND = "not-a-sav";
inline constexpr std::string_view NOT_A_DISK_KIND = "not-a-disk";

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
// Around the image's size in bytes.
inline constexpr std::string_view NOT_A_DISK_BEFORE = "the image is ";
inline constexpr std::string_view NOT_A_DISK_AFTER =
    " bytes long, and no disk is: a disk image is a whole number of 512-byte sectors, from "
    "160 KB to 2.88 MB";
// Around the names of the files whose data would be wrong.
inline constexpr std::string_view OTHER_DISK_BEFORE =
    "the sav file was saved from another disk: after the merge, the data of ";
inline constexpr std::string_view OTHER_DISK_AFTER = " would be wrong";
// After the first few names, when there are more.
inline constexpr std::string_view FILES_MORE = " more files";

inline constexpr std::string_view NO_FILE_SYSTEM_NOTE =
    "the disk holds no FAT12 file system (a game's own format, say), so no file is listed";

}  // namespace savtools

#!/usr/bin/env bash
# Writes the seed corpus of the fuzz targets into fuzz/corpus/.  The input
# layouts are described at the top of each target (fuzz/*_fuzz.cpp).
set -euo pipefail
cd "$(dirname "$0")"

byte() { printf "\\x$(printf %02x "$1")"; }
le16() { byte $(($1 & 255)); byte $(($1 >> 8 & 255)); }
le24() { le16 $(($1 & 65535)); byte $(($1 >> 16 & 255)); }
le32() { le16 $(($1 & 65535)); le16 $(($1 >> 16 & 65535)); }
fill() { head -c "$1" /dev/zero | tr '\0' "\\$(printf %03o "$2")"; }
# record SECTOR FILL: one sav record
record() { le32 "$1"; fill 512 "$2"; }

# log2img: image length, seed, call, copies - 1, then the body.
l2i() { le16 "$1"; byte "$2"; byte "$3"; byte "$4"; }
out=corpus/log2img
rm -rf "$out" && mkdir -p "$out"
{ l2i 2048 1 0 0; record 1 65; record 3 66; } >"$out/inside_image"
{ l2i 1000 2 0 0; record 5 67; fill 2 9; } >"$out/gap_and_stray_bytes"
{ l2i 1536 3 0 0; record 2 68; record 2 69; fill 10 7; } >"$out/later_wins_then_cut_short"
{ l2i 512 4 0 0; record 4294967295 70; record 2147483648 71; record 0 72; } >"$out/huge_sectors"
{ l2i 0 5 0 255; record 7 73; record 8 74; } >"$out/long_run"
{ l2i 4096 6 0 0; fill 3 1; } >"$out/stray_bytes_only"
{ l2i 1024 7 1 0; record 0 75; } >"$out/one_file"
{ l2i 1024 8 2 0; record 0 76; } >"$out/missing_image"

# img2log: image length, stale sav size in 4 KiB units, call, then the pattern.
i2l() { le24 "$1"; byte "$2"; byte "$3"; }
out=corpus/img2log
rm -rf "$out" && mkdir -p "$out"
{ i2l 737280 0 0; printf 'abc'; } >"$out/whole_image"
{ i2l 737980 255 0; printf 'sectors'; } >"$out/longer_image_stale_sav"
{ i2l 737279 0 0; printf 'x'; } >"$out/one_byte_short"
{ i2l 1000 3 0; printf 'qz'; } >"$out/short_image"
{ i2l 512 1 0; byte 238; } >"$out/stale_sav_starts_with_the_image"
{ i2l 0 0 0; } >"$out/empty_image"
{ i2l 2048 0 1; printf 'same'; } >"$out/one_file"
{ i2l 0 2 2; } >"$out/missing_image"

# diff2log: old length, new length, stale sav size in 4 KiB units, call,
# edits, then the pattern.  Three blocks of 256 sectors are 393,216 bytes.
d2l() { le24 "$1"; le24 "$2"; byte "$3"; byte "$4"; byte "$5"; }
out=corpus/diff2log
rm -rf "$out" && mkdir -p "$out"
{ d2l 393216 393216 0 0 0; printf 'abc'; } >"$out/identical"
{ d2l 393216 393216 0 0 12; printf 'edits spread over the blocks'; } >"$out/edits"
{ d2l 131072 262144 0 0 3; printf 'longer'; } >"$out/new_longer_past_a_block"
{ d2l 131000 262144 0 8 0; printf 'zeros'; } >"$out/new_longer_by_zeros"
{ d2l 300000 1000 0 0 2; printf 'shorter'; } >"$out/new_shorter"
{ d2l 1636 1686 0 8 0; printf 'p'; } >"$out/longer_by_zeros_in_the_last_sector"
{ d2l 1636 1636 0 0 1; printf 'partial'; } >"$out/partial_last_sector"
{ d2l 0 5000 0 0 0; printf 'x'; } >"$out/old_empty"
{ d2l 5000 0 0 0 0; printf 'x'; } >"$out/new_empty"
{ d2l 4096 4096 2 0 1; printf 'stale'; } >"$out/stale_sav"
{ d2l 512 1024 1 0 0; byte 238; } >"$out/stale_sav_starts_with_the_old_image"
{ d2l 2048 2048 0 1 1; printf 'same'; } >"$out/sav_is_the_old_image"
{ d2l 2048 2048 0 5 1; printf 'same'; } >"$out/sav_is_the_new_image"
{ d2l 0 0 2 2 0; } >"$out/missing_old_image"
{ d2l 100 0 0 6 0; } >"$out/missing_new_image"

# savinfo: image length, base, patch count, patches, then the sav file.
si() { le24 "$1"; byte "$2"; byte "$3"; }
patch() { le16 "$1"; byte "$2"; }
# sector_bytes TEXT: a sector that starts with TEXT, zeros after it.
sector_bytes() { printf '%s' "$1"; head -c $((512 - ${#1})) /dev/zero; }
# A root folder sector of the base disk, with NEW.TXT (cluster 6) added.
root_with_new() {
  printf 'A       TXT\040'; head -c 14 /dev/zero; le16 2; le32 1500
  printf 'D          \020'; head -c 14 /dev/zero; le16 4; le32 0
  printf 'NEW     TXT\040'; head -c 14 /dev/zero; le16 6; le32 5
  head -c $((512 - 96)) /dev/zero
}
# The FAT's first sector of the base disk, with cluster 6 taken.
fat_with_new() {
  byte 249; byte 255; byte 255; byte 3; byte 240; byte 255; byte 255; byte 255; byte 255
  byte 255; byte 15; head -c $((512 - 11)) /dev/zero
}
out=corpus/savinfo
rm -rf "$out" && mkdir -p "$out"
{ si 737280 1 0; } >"$out/disk_alone"
{ si 737280 1 0; le32 1; fat_with_new; le32 7; root_with_new; le32 22; sector_bytes hello; } \
  >"$out/session_adds_a_file"
{ si 737280 0 0; le32 1; fat_with_new; le32 7; root_with_new; le32 22; sector_bytes hello; } \
  >"$out/blank_image"
{ si 737280 2 0; le32 1; fat_with_new; le32 7; root_with_new; } >"$out/no_file_system"
# Cluster 3 points back at cluster 2.
{ si 737280 1 3; patch 515 3; patch 516 32; patch 517 0; } >"$out/looping_chain"
# The folder D holds itself, as E.
{ si 737280 1 13; for i in 0 1 2 3 4 5 6 7 8 9 10; do
    if [ "$i" = 0 ]; then patch $((9248 + i)) 69; else patch $((9248 + i)) 32; fi
  done; patch 9259 16; patch 9274 4; } >"$out/folder_in_itself"
# A boot sector with a BPB claiming a disk past any floppy.
{ si 737280 1 4; patch 12 2; patch 13 2; patch 19 255; patch 20 255; } >"$out/absurd_bpb"
{ si 2064 2 0; fill 1000 7; } >"$out/swapped"
{ si 737280 1 0; le32 4000000000; fill 512 1; le32 99999; fill 512 2; } >"$out/past_the_disk"
{ si 300 2 0; } >"$out/not_a_disk"

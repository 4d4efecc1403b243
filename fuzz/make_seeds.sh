#!/usr/bin/env bash
# Writes the seed corpus of the fuzz targets into fuzz/corpus/.  The input
# layouts are described at the top of log2img_fuzz.cpp and img2log_fuzz.cpp.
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
{ i2l 0 0 0; } >"$out/empty_image"
{ i2l 2048 0 1; printf 'same'; } >"$out/one_file"
{ i2l 0 2 2; } >"$out/missing_image"

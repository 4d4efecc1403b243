#!/bin/sh
# Shows both programs at work on a disk image made here: a 720 KB image
# (a FAT12 disk with a file on it when mtools is installed, random sectors
# otherwise) is captured into a sav file by img2log and written back into
# a blank image by log2img; the two images must come out equal.
# Usage: examples/round-trip.sh [BUILD_DIR]   (default: build/release)
set -eu
build=$(cd "${1:-build/release}" && pwd)
log2img=$build/log2img/log2img
img2log=$build/img2log/img2log

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

if command -v mformat >/dev/null 2>&1; then
  head -c 737280 /dev/zero > disk.dsk
  MTOOLS_SKIP_CHECK=1 mformat -i disk.dsk -f 720 ::
  echo "Hello from a 720 KB disk." > HELLO.TXT
  MTOOLS_SKIP_CHECK=1 mcopy -i disk.dsk HELLO.TXT ::HELLO.TXT
  echo "made disk.dsk: a 720 KB FAT12 disk holding HELLO.TXT"
else
  head -c 737280 /dev/urandom > disk.dsk
  echo "made disk.dsk: 1440 sectors of random bytes (install mtools for a real disk)"
fi

"$img2log" disk.dsk disk.sav
echo "img2log disk.dsk disk.sav      -> status $?, $(wc -c < disk.sav) bytes (1440 records of 516)"

head -c 737280 /dev/zero > blank.dsk
"$log2img" disk.sav blank.dsk
echo "log2img disk.sav blank.dsk     -> status $?"

cmp disk.dsk blank.dsk
echo "blank.dsk now equals disk.dsk: round trip ok"

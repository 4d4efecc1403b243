#!/bin/sh
# A real FAT12 disk: format a 720 KB image with mtools, put a file on it,
# capture it with img2log, apply the sav file to a blank image with log2img,
# and read the file back from the rebuilt image.  A third operand is a
# program that runs the two (wine, for the Windows programs).  Without
# mtools it skips (status 77), saying why on stdout and in the file
# $SAVTOOLS_SKIP_NOTE, if set, for ctest to show.
set -eu
log2img=$1
img2log=$2
runner=${3:-}

skip() {
  echo "skipped: $1"
  if [ -n "${SAVTOOLS_SKIP_NOTE:-}" ]; then
    mkdir -p "$(dirname "$SAVTOOLS_SKIP_NOTE")"
    echo "$1" > "$SAVTOOLS_SKIP_NOTE"
  fi
  exit 77
}
command -v mformat >/dev/null || skip "mtools is not installed (Debian package mtools)"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
export MTOOLS_SKIP_CHECK=1

head -c 737280 /dev/zero > original.dsk
mformat -i original.dsk -f 720 ::
head -c 300000 /dev/urandom > payload.bin
mcopy -i original.dsk payload.bin ::PAYLOAD.BIN

$runner "$img2log" original.dsk disk.sav
test "$(wc -c < disk.sav)" -eq 743040

head -c 737280 /dev/zero > rebuilt.dsk
$runner "$log2img" disk.sav rebuilt.dsk
cmp original.dsk rebuilt.dsk

mcopy -i rebuilt.dsk ::PAYLOAD.BIN copied.bin
cmp payload.bin copied.bin
echo "real disk round trip: ok"

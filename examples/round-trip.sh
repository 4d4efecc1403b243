#!/bin/sh
# Shows both programs at work on a disk image made here: a 720 KB image
# (a FAT12 disk with a file on it when mtools is installed, random sectors
# otherwise) is captured into a sav file by img2log and written back into
# a blank image by log2img; the two images must come out equal, and the
# file must read back from the rebuilt disk.  Each run must succeed
# quietly: status 0, nothing on standard output or standard error.
#
# Usage: examples/round-trip.sh [--fat12] [BUILD_DIR]
#        examples/round-trip.sh [--fat12] LOG2IMG IMG2LOG [RUNNER [OPTION...]]
# BUILD_DIR defaults to build/release.  RUNNER runs the programs: wine for
# the Windows ones, or qemu-user and its options for another processor's.
# With --fat12 a real disk is required: without mtools the script skips
# (status 77), saying why on standard output and in the file
# $SAVTOOLS_SKIP_NOTE, if set, for ctest to show.
set -eu
. "$(dirname "$0")/../tests/scripts/common.sh"

fat12_required=no
if [ "${1:-}" = --fat12 ]; then
  fat12_required=yes
  shift
fi
take_programs "$@"

# The script works in a folder of its own: a relative path to a program
# is taken from here.
absolute() {
  case $1 in
    /*) echo "$1" ;;
    */*) echo "$PWD/$1" ;;
    *) echo "$1" ;;  # a name found on PATH
  esac
}
log2img=$(absolute "$log2img")
img2log=$(absolute "$img2log")

fail() { echo "round trip FAILED: $*" >&2; exit 1; }

fat12=no
if command -v mformat >/dev/null 2>&1; then
  fat12=yes
elif [ $fat12_required = yes ]; then
  skip "mtools is not installed (Debian package mtools)"
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
export MTOOLS_SKIP_CHECK=1

# Runs one of the programs and insists that it succeeds quietly.
run_quiet() {
  status=0
  $runner "$@" >out 2>err || status=$?
  [ "$status" -eq 0 ] || fail "$* exited with $status: $(cat err)"
  [ ! -s out ] || fail "$* wrote to standard output"
  [ ! -s err ] || fail "$* wrote to standard error: $(cat err)"
  echo "$(basename "$1") $2 $3 -> status 0"
}

if [ $fat12 = yes ]; then
  head -c 737280 /dev/zero > disk.dsk
  mformat -i disk.dsk -f 720 ::
  head -c 300000 /dev/urandom > PAYLOAD.BIN
  mcopy -i disk.dsk PAYLOAD.BIN ::PAYLOAD.BIN
  echo "made disk.dsk: a 720 KB FAT12 disk holding PAYLOAD.BIN (300,000 bytes)"
else
  head -c 737280 /dev/urandom > disk.dsk
  echo "made disk.dsk: 1440 sectors of random bytes (install mtools for a real disk)"
fi

run_quiet "$img2log" disk.dsk disk.sav
[ "$(wc -c < disk.sav)" -eq 743040 ] || fail "disk.sav is $(wc -c < disk.sav) bytes, not 743040"
echo "disk.sav: 743040 bytes (1440 records of 516)"

head -c 737280 /dev/zero > blank.dsk
run_quiet "$log2img" disk.sav blank.dsk
cmp disk.dsk blank.dsk || fail "the rebuilt image differs"
echo "blank.dsk now equals disk.dsk"

if [ $fat12 = yes ]; then
  mcopy -i blank.dsk ::PAYLOAD.BIN copied.bin
  cmp PAYLOAD.BIN copied.bin || fail "PAYLOAD.BIN reads back wrong"
  echo "PAYLOAD.BIN reads back from the rebuilt disk"
fi
echo "round trip ok"

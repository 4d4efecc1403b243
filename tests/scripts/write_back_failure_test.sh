#!/bin/sh
# A write that fails only at write-back, as on thin-provisioned storage:
# the output is a loop device whose backing file is one hole, on a tmpfs
# filled to its last page.  The device's page cache takes every write;
# write-back then finds no room for any of them, which only a sync before
# the close can report.  Both programs must say "Write error." and exit 1,
# where a run that ends in the cache alone would exit 0 and lose the data.
#
# Full, not nearly full: a loop device counts a write that its backing
# file took only in part as done, so with room for some pages the kernel
# can report success for a write it lost.  With no room at all, every
# write-back fails at its first page, and that is always reported.  No
# file system stands between the program and the device, so nothing else
# writes there or decides where the writes go.
#
# Needs root, mount and losetup; skipped (77) without them, saying why on
# stdout and in the file $SAVTOOLS_SKIP_NOTE, if set, for ctest to show.
# Any operands after the two programs are a command that runs them
# (qemu-user and its options, for another processor's programs).
set -eu
. "$(dirname "$0")/common.sh"
take_programs "$@"
case $log2img in
  *.exe) skip "loop devices and tmpfs mounts are Linux only" ;;
esac

fail() { echo "FAIL: $*"; exit 1; }

[ "$(id -u)" -eq 0 ] || skip "needs root to mount a tmpfs and attach a loop device"
for tool in mount umount losetup truncate stat; do
  command -v "$tool" >/dev/null || skip "$tool is not installed"
done

work=$(mktemp -d)
loop=
cleanup() {
  [ -z "$loop" ] || losetup -d "$loop" 2>/dev/null || true
  umount "$work/store" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
mkdir "$work/store"

mount -t tmpfs -o size=4m savtools-store "$work/store" 2>/dev/null ||
  skip "cannot mount a tmpfs here"
# 2 MiB: room for a whole sav file, and for records past the 720 KB image.
truncate -s 2M "$work/store/device"
loop=$(losetup --find --show "$work/store/device" 2>/dev/null) ||
  skip "cannot attach a loop device here"

# Runs a program and checks its status, standard error and standard output.
expect() {
  want_status=$1 want_err=$2
  shift 2
  status=0
  "$@" >"$work/out" 2>"$work/err" || status=$?
  [ "$status" -eq "$want_status" ] || fail "$* exited with $status, not $want_status"
  [ "$(cat "$work/err")" = "$want_err" ] || fail "$* said '$(cat "$work/err")'"
  [ ! -s "$work/out" ] || fail "$* wrote to standard output"
}

head -c 737280 /dev/urandom >"$work/image.dsk"
# 1,000 records for sectors 1440 to 2439, past the end of a 720 KB image.
i=1440
while [ $i -lt 2440 ]; do
  printf "$(printf '\\%03o\\%03o\\%03o\\%03o' $((i % 256)) $((i / 256)) 0 0)"
  head -c 512 /dev/urandom
  i=$((i + 1))
done >"$work/records.sav"

# With room to spare, both runs on the same device succeed: the set-up
# itself is sound.
expect 0 "" $runner "$img2log" "$work/image.dsk" "$loop"
expect 0 "" $runner "$log2img" "$work/records.sav" "$loop"

# The backing file becomes one hole again, and the store is filled: from
# now on no page of the device can be written back.
truncate -s 0 "$work/store/device"
truncate -s 2M "$work/store/device"
dd if=/dev/zero of="$work/store/filler" bs=4k 2>/dev/null || true
[ "$(stat -f -c %a "$work/store")" -eq 0 ] || fail "the store still has room after filling it"

expect 1 "Write error." $runner "$img2log" "$work/image.dsk" "$loop"
expect 1 "Write error." $runner "$log2img" "$work/records.sav" "$loop"
echo "write-back failures reported: ok"

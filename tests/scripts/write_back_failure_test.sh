#!/bin/sh
# A write that fails only at write-back, as on thin-provisioned storage:
# ext2 on a loop device whose backing file lies on a nearly full tmpfs.
# The page cache takes every write; the device refuses them when they are
# written back, which only a sync before the close can report.  Both
# programs must say "Write error." and exit 1, where a run that ends in
# the cache alone would exit 0 and lose the data.
# Needs root, mount, losetup and mkfs.ext2; skipped (77) without them,
# saying why on stdout and in the file $SAVTOOLS_SKIP_NOTE, if set, for
# ctest to show.
# Any operands after the two programs are a command that runs them
# (qemu-user and its options, for another processor's programs).
set -eu
log2img=$1
img2log=$2
shift 2

skip() {
  echo "skipped: $*"
  if [ -n "${SAVTOOLS_SKIP_NOTE:-}" ]; then
    mkdir -p "$(dirname "$SAVTOOLS_SKIP_NOTE")"
    echo "$*" > "$SAVTOOLS_SKIP_NOTE"
  fi
  exit 77
}
fail() { echo "FAIL: $*"; exit 1; }

[ "$(id -u)" -eq 0 ] || skip "needs root to mount file systems"
for tool in mount umount losetup mkfs.ext2 truncate; do
  command -v "$tool" >/dev/null || skip "$tool is not installed"
done

work=$(mktemp -d)
loop=
cleanup() {
  umount "$work/fs" 2>/dev/null || true
  [ -z "$loop" ] || losetup -d "$loop" 2>/dev/null || true
  umount "$work/store" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
mkdir "$work/store" "$work/fs"

mount -t tmpfs -o size=4m savtools-store "$work/store" 2>/dev/null ||
  skip "cannot mount a tmpfs here"
truncate -s 64M "$work/store/disk.ext2"
mkfs.ext2 -q -F -N 64 "$work/store/disk.ext2" >/dev/null
loop=$(losetup --find --show "$work/store/disk.ext2" 2>/dev/null) ||
  skip "cannot attach a loop device here"
mount -t ext2 "$loop" "$work/fs" 2>/dev/null || skip "cannot mount ext2 here"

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
# 1,000 records for the sectors past the end of a 720 KB image.
i=1440
while [ $i -lt 2440 ]; do
  printf "$(printf '\\%03o\\%03o\\%03o\\%03o' $((i % 256)) $((i / 256)) 0 0)"
  head -c 512 /dev/urandom
  i=$((i + 1))
done >"$work/grow.sav"

# With room to spare, both runs succeed: the set-up itself is sound.
expect 0 "" "$@" "$img2log" "$work/image.dsk" "$work/fs/roomy.sav"
expect 0 "" "$@" "$log2img" "$work/grow.sav" "$work/fs/roomy.sav"
cp "$work/image.dsk" "$work/fs/d.dsk"
sync

# Fill the store: whatever is written back from now on is refused.
dd if=/dev/zero of="$work/store/filler" bs=64k 2>/dev/null || true

expect 1 "Write error." "$@" "$img2log" "$work/image.dsk" "$work/fs/out.sav"
expect 1 "Write error." "$@" "$log2img" "$work/grow.sav" "$work/fs/d.dsk"
echo "write-back failures reported: ok"

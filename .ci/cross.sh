#!/usr/bin/env bash
# The programs on other processors.  Cross-builds them with Debian's cross
# compilers for armhf and arm64 (the Raspberry Pi), i386 (32-bit PCs) and
# s390x (big-endian), checks what each build is, and runs the program tests
# against each under qemu-user (presets qemu-*).  For armhf and arm64 it
# also checks the .deb and the .tar.gz, installs the .deb and converts a
# disk image both ways with the installed programs.  Last, it builds every
# test for armhf and runs them all under qemu-user (preset armhf-tests).
# Needs no binfmt support; runs as root (apt-get install ./savtools_*.deb).
#
# Debian packages it needs (besides the essential ones), with the foreign
# architectures armhf and arm64 added (dpkg --add-architecture) first:
#   cmake make g++ libgtest-dev mtools dpkg-dev file lintian qemu-user-static
#   g++-arm-linux-gnueabihf g++-aarch64-linux-gnu g++-i686-linux-gnu
#   g++-s390x-linux-gnu libgtest-dev:armhf
#   libc6:armhf libgcc-s1:armhf libc6:arm64 libgcc-s1:arm64
# (the last four are what dpkg-shlibdeps reads the packages' Depends from,
# and what the installed packages run on).
set -euo pipefail

cd "$(dirname "$0")/.."

die() { echo "cross.sh: $*" >&2; exit 1; }
step() { echo "== [${SECONDS} s] $*"; }

targets=(armhf arm64 i386 s390x)
packaged=(armhf arm64)
declare -A triplet=([armhf]=arm-linux-gnueabihf [arm64]=aarch64-linux-gnu
                    [i386]=i686-linux-gnu [s390x]=s390x-linux-gnu)
declare -A qemu=([armhf]=qemu-arm-static [arm64]=qemu-aarch64-static
                 [i386]=qemu-i386-static [s390x]=qemu-s390x-static)
# What `file` says of each target's programs.
declare -A machine=([armhf]='ELF 32-bit LSB .*, ARM, EABI5'
                    [arm64]='ELF 64-bit LSB .*, ARM aarch64'
                    [i386]='ELF 32-bit LSB .*, Intel 80386'
                    [s390x]='ELF 64-bit MSB .*, IBM S/390')

[ "$(id -u)" -eq 0 ] || die "must run as root (apt-get install)"
missing=()
for tool in cmake:cmake cpack:cmake ctest:cmake make:make c++:g++ mformat:mtools \
            dpkg-shlibdeps:dpkg-dev file:file lintian:lintian; do
  command -v "${tool%%:*}" >/dev/null || missing+=("${tool#*:}")
done
for t in "${targets[@]}"; do
  command -v "${triplet[$t]}-g++" >/dev/null || missing+=("g++-${triplet[$t]}")
  command -v "${qemu[$t]}" >/dev/null || missing+=(qemu-user-static)
done
for package in libgtest-dev libgtest-dev:armhf libc6:armhf libgcc-s1:armhf \
               libc6:arm64 libgcc-s1:arm64; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q ' installed$' ||
    missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] || die "missing packages: $(printf '%s\n' "${missing[@]}" | sort -u | tr '\n' ' ')"
if dpkg-query -W -f='${Status}' savtools 2>/dev/null | grep -q ' installed$'; then
  die "savtools is installed; remove it first (apt-get remove savtools)"
fi

version=$(sed -n 's/^ *VERSION \([0-9.]*\)$/\1/p' CMakeLists.txt | head -n 1)
[ -n "$version" ] || die "cannot read the project version from CMakeLists.txt"
export CMAKE_BUILD_PARALLEL_LEVEL=2

# apt waits for other package managers rather than failing.
apt_get() { apt-get -o DPkg::Lock::Timeout=600 "$@"; }

work=$(mktemp -d)
installed=no
cleanup() {
  if [ "$installed" = yes ]; then apt_get remove -y savtools >/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

# Insists that a program is the target's, and stripped or not as asked.
check_machine() {
  local t=$1 program=$2 stripped=$3 what
  what=$(file -b "$program")
  grep -qE "^${machine[$t]}" <<<"$what" || die "$program is not for $t: $what"
  if [ "$stripped" = stripped ]; then
    grep -q ', stripped' <<<"$what" || die "$program is not stripped: $what"
  fi
}

# The .deb and the .tar.gz of target t: their fields and files, the
# programs in them, and Debian's own checks.  Leaves the .deb's files
# unpacked in $work/t.
check_packages() {
  local t=$1 packages=build/$1/packages deb tgz fields depends
  deb=$(ls "$packages"/savtools_"$version"*_"$t".deb)
  tgz=$packages/savtools-$version-Linux-$t.tar.gz
  [ -f "$tgz" ] || die "$tgz was not made"
  fields=$(dpkg-deb -f "$deb" Package Architecture Depends)
  echo "$fields"
  grep -qx 'Package: savtools' <<<"$fields" || die "$deb is not the package savtools"
  grep -qx "Architecture: $t" <<<"$fields" || die "$deb is not for $t"
  depends=$(sed -n 's/^Depends: //p' <<<"$fields")
  # The target's own libc, by plain name: no cross package, no
  # architecture qualifier.
  grep -qE '(^|, )libc6 \(>= [0-9.]+\)(,|$)' <<<"$depends" || die "Depends does not name libc6: $depends"
  ! grep -qE ':|-cross' <<<"$depends" || die "Depends names a cross package or an architecture: $depends"

  # Listings are kept in variables: `grep -q` at the end of a pipe could
  # end the lister early, which pipefail would count as a failure.
  local deb_files tgz_files path
  deb_files=$(dpkg-deb -c "$deb" | awk '{print $NF}')
  tgz_files=$(tar -tzf "$tgz" | sed 's|^[^/]*/||')
  for path in bin/log2img bin/img2log share/man/man1/log2img.1.gz share/man/man1/img2log.1.gz; do
    grep -qx "./usr/$path" <<<"$deb_files" || die "$deb lacks /usr/$path"
    grep -qx "$path" <<<"$tgz_files" || die "$tgz lacks $path"
  done
  mkdir -p "$work/$t/tgz"
  dpkg-deb -x "$deb" "$work/$t"
  tar -xzf "$tgz" -C "$work/$t/tgz" --strip-components=1
  for program in log2img img2log; do
    check_machine "$t" "$work/$t/usr/bin/$program" stripped
    cmp "$work/$t/usr/bin/$program" "$work/$t/tgz/bin/$program" ||
      die "the .deb and the .tar.gz hold different $program"
  done

  # Debian's own checks: any error (E:) or warning (W:) fails; notes (I:)
  # are shown only.  Lintian's status is non-zero for errors too, so it is
  # read only once the tags are.
  local report status=0
  report=$(lintian --display-info "$deb" 2>&1) || status=$?
  [ -z "$report" ] || echo "$report"
  ! grep -qE '^[EW]: ' <<<"$report" || die "lintian finds errors or warnings in $deb"
  [ "$status" -eq 0 ] || die "lintian failed with status $status"
}

# Installs the .deb of target t as on a Raspberry Pi, where the target's
# libraries (here its multiarch ones) satisfy the Depends; converts a
# random image both ways with the installed programs (run by qemu-user on
# those libraries: no -L), and removes the package again.
check_installed() {
  local t=$1 deb status
  deb=$(ls "$PWD"/build/"$t"/packages/savtools_"$version"*_"$t".deb)
  apt_get install -y --no-install-recommends "$deb"
  installed=yes
  head -c 737280 /dev/urandom >"$work/original.dsk"
  head -c 737280 /dev/zero >"$work/copy.dsk"
  "${qemu[$t]}" /usr/bin/img2log "$work/original.dsk" "$work/disk.sav"
  "${qemu[$t]}" /usr/bin/log2img "$work/disk.sav" "$work/copy.dsk"
  cmp "$work/original.dsk" "$work/copy.dsk" || die "round trip with the installed $t programs changed the image"
  status=0
  "${qemu[$t]}" /usr/bin/log2img 2>"$work/err" || status=$?
  [ "$status" -eq 1 ] || die "the installed $t log2img without operands exited with $status"
  grep -qx 'Usage:log2img msxPlayer_sav_file dsk_file' "$work/err" || die "the installed $t log2img shows no usage"
  apt_get remove -y savtools
  installed=no
  [ ! -e /usr/bin/log2img ] || die "/usr/bin/log2img left after dpkg -r"
}

for t in "${targets[@]}"; do
  step "cross build for $t (preset $t)"
  rm -rf "build/$t/packages"
  cmake --workflow --preset "$t"
  for program in log2img img2log; do
    check_machine "$t" "build/$t/$program/$program" any
  done

  log2img=$PWD/build/$t/log2img/log2img
  img2log=$PWD/build/$t/img2log/img2log
  if [[ " ${packaged[*]} " == *" $t "* ]]; then
    step "$t packages"
    check_packages "$t"
    step "$t package installed"
    check_installed "$t"
    # The tests below run the programs as shipped.
    log2img=$work/$t/usr/bin/log2img
    img2log=$work/$t/usr/bin/img2log
  fi

  step "program tests of the $t programs under qemu-user (preset qemu-$t)"
  cmake --preset "qemu-$t" \
    -DSAVTOOLS_TEST_LOG2IMG="$log2img" -DSAVTOOLS_TEST_IMG2LOG="$img2log"
  cmake --build --preset "qemu-$t"
  ctest --preset "qemu-$t" </dev/null
done

step "every test built for armhf, under qemu-user (preset armhf-tests)"
cmake --workflow --preset armhf-tests </dev/null

echo "cross.sh: all checks passed in ${SECONDS} s"

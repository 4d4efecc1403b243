#!/usr/bin/env bash
# The programs on other processors: armhf and arm64 (the Raspberry Pi),
# i386 (32-bit PCs) and s390x (big-endian).  For armhf and arm64 it
# cross-builds the programs and packages them (presets armhf, arm64),
# checks the .deb and the .tar.gz, installs the .deb and converts a disk
# image both ways with the installed programs.  Then, for each target, it
# builds every test for that target and runs them under qemu-user (presets
# <target>-tests): the program tests against the programs as the packages
# ship them, where there are packages, else against the build's own.
# Needs no binfmt support; runs as root (apt-get install ./savtools_*.deb).
#
# Debian packages it needs (besides the essential ones), with the foreign
# architectures armhf and arm64 added (dpkg --add-architecture) first:
#   cmake make googletest mtools dpkg-dev file lintian qemu-user-static
#   g++-arm-linux-gnueabihf g++-aarch64-linux-gnu g++-i686-linux-gnu
#   g++-s390x-linux-gnu libc6:armhf libgcc-s1:armhf libc6:arm64 libgcc-s1:arm64
#   and for the web page's module: clang-19 lld-19 wasi-libc libc++-19-dev-wasm32
#   libc++abi-19-dev-wasm32 libclang-rt-19-dev-wasm32
# (the last four are what dpkg-shlibdeps reads the packages' Depends from,
# and what the installed packages run on).
set -euo pipefail

cd "$(dirname "$0")/.."

source .ci/lib.sh

targets=(armhf arm64 i386 s390x)
packaged=(armhf arm64)
declare -A triplet=([armhf]=arm-linux-gnueabihf [arm64]=aarch64-linux-gnu
                    [i386]=i686-linux-gnu [s390x]=s390x-linux-gnu)
# What `file` says of each target's programs.
declare -A machine=([armhf]='ELF 32-bit LSB .*, ARM, EABI5'
                    [arm64]='ELF 64-bit LSB .*, ARM aarch64'
                    [i386]='ELF 32-bit LSB .*, Intel 80386'
                    [s390x]='ELF 64-bit MSB .*, IBM S/390')

[ "$(id -u)" -eq 0 ] || die "must run as root (apt-get install)"
need_commands cmake:cmake cpack:cmake ctest:cmake make:make mformat:mtools \
              dpkg-shlibdeps:dpkg-dev file:file lintian:lintian
for t in "${targets[@]}"; do
  need_commands "${triplet[$t]}-g++:g++-${triplet[$t]}"
done
need_packages googletest qemu-user-static libc6:armhf libgcc-s1:armhf \
              libc6:arm64 libgcc-s1:arm64
need_web_toolchain
stop_if_missing
if dpkg-query -W -f='${Status}' savtools 2>/dev/null | grep -q ' installed$'; then
  die "savtools is installed; remove it first (apt-get remove savtools)"
fi

version=$(project_version)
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
  check_depends "$deb"
  ! grep -qE ':|-cross' <<<"$depends" || die "Depends names a cross package or an architecture: $depends"

  check_package_files "$deb" "$tgz"
  mkdir -p "$work/$t/tgz"
  dpkg-deb -x "$deb" "$work/$t"
  tar -xzf "$tgz" -C "$work/$t/tgz" --strip-components=1
  for program in "${programs[@]}"; do
    check_machine "$t" "$work/$t/usr/bin/$program" stripped
    cmp "$work/$t/usr/bin/$program" "$work/$t/tgz/bin/$program" ||
      die "the .deb and the .tar.gz hold different $program"
  done

  check_lintian "$deb"
}

# Installs the .deb of target t as on a Raspberry Pi, where the target's
# libraries (here its multiarch ones) satisfy the Depends; uses the
# installed programs (run by qemu-user on those libraries: no -L), and
# removes the package again.
check_installed() {
  local t=$1 deb qemu
  deb=$(ls "$PWD"/build/"$t"/packages/savtools_"$version"*_"$t".deb)
  # The qemu-user program that the target's preset names.
  qemu=$(sed -n 's/^CMAKE_CROSSCOMPILING_EMULATOR:[A-Z]*=\([^;]*\).*/\1/p' "build/$t/CMakeCache.txt")
  qemu=$(command -v "$qemu") || die "the $t build names no qemu-user program that is installed"
  apt_get install -y --no-install-recommends "$deb"
  installed=yes
  check_installed_programs "$qemu"
  apt_get remove -y savtools
  installed=no
  [ ! -e /usr/bin/log2img ] || die "/usr/bin/log2img left after dpkg -r"
}

for t in "${targets[@]}"; do
  tested=
  if [[ " ${packaged[*]} " == *" $t "* ]]; then
    step "cross build and packages for $t (preset $t)"
    rm -rf "build/$t/packages"
    cmake --workflow --preset "$t"
    for program in "${programs[@]}"; do
      check_machine "$t" "build/$t/programs/$program" any
    done
    step "$t packages"
    check_packages "$t"
    step "$t package installed"
    check_installed "$t"
    # The program tests run the programs as shipped.
    tested=$work/$t/usr/bin
  fi

  step "every test built for $t, under qemu-user (preset $t-tests)"
  cmake --preset "$t-tests"
  cmake --build "build/$t-tests"
  for program in "${programs[@]}"; do
    check_machine "$t" "build/$t-tests/programs/$program" any
  done
  SAVTOOLS_TEST_PROGRAMS=$tested ctest --test-dir "build/$t-tests" --output-on-failure \
    --no-tests=error -j 2 </dev/null
done

echo "cross.sh: all checks passed in ${SECONDS} s"

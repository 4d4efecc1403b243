#!/usr/bin/env bash
# The Windows programs: cross-builds them with MinGW-w64 (preset windows),
# makes the .zip, checks that its programs stand alone, and runs the tests
# of the programs (label "programs" of the ci preset's build) against the
# .exe files from the .zip under Wine.
# Needs no display and no standard input; runs as root.
#
# Debian packages it needs (besides the essential ones):
#   cmake make g++ libgtest-dev g++-mingw-w64-x86-64-posix zip wine mtools
#   and for the web page's module: clang-19 lld-19 wasi-libc libc++-19-dev-wasm32
#   libc++abi-19-dev-wasm32 libclang-rt-19-dev-wasm32
# and, in releases that have it as a package of its own, wine64 (the 64-bit
# loader).  wine gives the wine, wineboot and wineserver commands; zip
# packs the .zip; mtools is for the real-disk round trip.
set -euo pipefail

cd "$(dirname "$0")/.."

source .ci/lib.sh

need_commands cmake:cmake cpack:cmake ctest:cmake make:make c++:g++ \
              x86_64-w64-mingw32-g++-posix:g++-mingw-w64-x86-64-posix \
              x86_64-w64-mingw32-objdump:binutils-mingw-w64-x86-64 \
              zip:zip wine:wine wineboot:wine wineserver:wine mformat:mtools
need_packages libgtest-dev
need_web_toolchain
stop_if_missing

version=$(project_version)

work=$(mktemp -d)
wine_started=no
cleanup() {
  if [ "$wine_started" = yes ]; then wineserver -k || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

step "cross build and .zip (preset windows)"
rm -rf build/windows/packages
cmake --workflow --preset windows

zip=build/windows/packages/savtools-$version-win64.zip
[ -f "$zip" ] || die "$zip was not made"
top=savtools-$version-win64
expected=("${programs[@]/%/.exe}" LICENSE README.md savtools.html docs/windows.md)
expected=("${expected[@]/#/$top/}")
listed=$(cmake -E tar tf "$zip" | grep -v '/$' | sort)
wanted=$(printf '%s\n' "${expected[@]}" | sort)
[ "$listed" = "$wanted" ] || die "$zip holds:"$'\n'"$listed"$'\n'"expected:"$'\n'"$wanted"
(cd "$work" && cmake -E tar xf "$OLDPWD/$zip")

# Linked statically, the programs need no DLL but the system's own.
for program in "${programs[@]}"; do
  dlls=$(x86_64-w64-mingw32-objdump -p "$work/$top/$program.exe" | sed -n 's/^\s*DLL Name: //p')
  while read -r dll; do
    case "${dll,,}" in
      kernel32.dll | msvcrt.dll | ucrtbase.dll | api-ms-win-*) ;;
      *) die "$program.exe needs $dll" ;;
    esac
  done <<<"$dlls"
done

step "Wine prefix"
export WINEPREFIX=$work/wine-prefix
export WINEDEBUG=-all
# No Mono or Gecko: nothing here needs them, and asking to install them
# would wait for a user.
export WINEDLLOVERRIDES="mscoree,mshtml="
export HOME=${HOME:-$work}
unset DISPLAY WAYLAND_DISPLAY
mkdir -p "$WINEPREFIX"
# One server for the whole run, so that each program starts in
# milliseconds rather than seconds.
wineserver -p
wine_started=yes
# Its notes (no 32-bit Wine, for one) are shown only when it fails.
timeout 300 wineboot -i </dev/null >"$work/wineboot.log" 2>&1 ||
  { cat "$work/wineboot.log" >&2; die "wineboot failed or took more than 5 minutes"; }

# Wine runs 64-bit programs only with its 64-bit loader, which some
# releases package apart (wine64).
status=0
wine "$work/$top/log2img.exe" >/dev/null 2>"$work/usage.txt" </dev/null || status=$?
grep -q '^Usage:log2img ' "$work/usage.txt" && [ "$status" -eq 1 ] ||
  { cat "$work/usage.txt" >&2; die "Wine cannot run the 64-bit programs (status $status); is wine64 installed?"; }

# The programs take their operands in UTF-16, so names in any script work
# whatever the ANSI code page.  Wine's, under the tests' C.UTF-8 locale, is
# 1252 (Western), so the tests of names in other scripts show it.  Wine
# reads the names in the operands by that locale.
step "program tests under Wine (the ci preset's, on the programs from the .zip)"
cmake --preset ci
cmake --build --preset ci
SAVTOOLS_TEST_PROGRAMS="$work/$top" SAVTOOLS_RUNNER=wine LC_ALL=C.UTF-8 \
  ctest --preset ci --label-regex programs </dev/null

echo "windows.sh: all checks passed"

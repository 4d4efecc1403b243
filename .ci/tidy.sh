#!/usr/bin/env bash
# Runs clang-tidy (checks in .clang-tidy) over every project source in the
# compile commands of the "tidy" preset.  Fails on any finding.
#
# Needs cmake, clang++, clang-tidy with run-clang-tidy, and GoogleTest for
# configuring the tests (Debian: cmake, clang, clang-tidy, libgtest-dev).
# Where only versioned commands are installed (clang-tidy-14, say), the
# newest is used.
set -euo pipefail
cd "$(dirname "$0")/.."

missing() { echo "tidy.sh: $1 is missing; install $2" >&2; exit 2; }
# pick NAME: NAME itself if it is on PATH, else the newest NAME-<version>.
pick() {
  if command -v "$1" >/dev/null; then echo "$1"; return 0; fi
  compgen -c -- "$1-" | grep -E "^$1-[0-9]+(\.[0-9]+)*$" | sort -uV | tail -n 1 | grep .
}
command -v cmake >/dev/null || missing cmake "cmake"
command -v clang++ >/dev/null || missing clang++ "clang"
tidy=$(pick clang-tidy) || missing clang-tidy "clang-tidy"
runner=$(pick run-clang-tidy) || missing run-clang-tidy "clang-tidy"

log=$(mktemp)
trap 'rm -f "$log"' EXIT
cmake --preset tidy >"$log" 2>&1 || { cat "$log" >&2; exit 1; }

# Only the project's own sources; anything under build/ is not ours.
sources="$PWD/(lib|programs|web|fuzz|tests|bench)/"
status=0
"$runner" -clang-tidy-binary "$(command -v "$tidy")" -p build/tidy -quiet -j "$(nproc)" \
  "$sources" >"$log" 2>&1 || status=$?
if ((status != 0)) || grep -qE '(warning|error):' "$log"; then
  # run-clang-tidy (14, at least) always asks for colour; the findings are shown plain,
  # without the per-file command lines and counts around them.
  sed 's/\x1b\[[0-9;]*m//g' "$log" |
    grep -vE -- ' -p=build/tidy |^[0-9]+ warnings? (and [0-9]+ errors? )?generated|^Suppressed [0-9]+ warnings|^Use -header-filter' >&2 || true
  echo "tidy.sh: clang-tidy findings (see above)" >&2
  exit 1
fi
checked=$(grep -c -- '-p=' "$log" || true)
echo "tidy.sh: $checked files, no findings"

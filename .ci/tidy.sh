#!/usr/bin/env bash
# Runs clang-tidy (checks in .clang-tidy) over every project source in the
# compile commands of the "tidy" preset.  Fails on any finding.
#
# Needs cmake, clang++, clang-tidy 14 with run-clang-tidy, and GoogleTest
# for configuring the tests (Debian: cmake, clang-14, clang-tidy-14,
# libgtest-dev).
set -euo pipefail
cd "$(dirname "$0")/.."

missing() { echo "tidy.sh: $1 is missing; install $2" >&2; exit 2; }
pick() {
  local tool
  for tool in "$@"; do
    if command -v "$tool" >/dev/null; then echo "$tool"; return 0; fi
  done
  return 1
}
command -v cmake >/dev/null || missing cmake "cmake"
command -v clang++ >/dev/null || missing clang++ "clang-14 (and clang)"
tidy=$(pick clang-tidy-14 clang-tidy) || missing clang-tidy "clang-tidy-14"
runner=$(pick run-clang-tidy-14 run-clang-tidy) || missing run-clang-tidy "clang-tidy-14"

log=$(mktemp)
trap 'rm -f "$log"' EXIT
cmake --preset tidy >"$log" 2>&1 || { cat "$log" >&2; exit 1; }

# Only the project's own sources; anything under build/ is not ours.
sources="$PWD/(core|log2img|img2log|fuzz|tests|bench)/"
status=0
"$runner" -clang-tidy-binary "$(command -v "$tidy")" -p build/tidy -quiet -j "$(nproc)" \
  "$sources" >"$log" 2>&1 || status=$?
if ((status != 0)) || grep -qE '(warning|error):' "$log"; then
  # run-clang-tidy 14 always asks for colour; the findings are shown plain,
  # without the per-file command lines and counts around them.
  sed 's/\x1b\[[0-9;]*m//g' "$log" |
    grep -vE -- ' -p=build/tidy |^[0-9]+ warnings? (and [0-9]+ errors? )?generated|^Suppressed [0-9]+ warnings|^Use -header-filter' >&2 || true
  echo "tidy.sh: clang-tidy findings (see above)" >&2
  exit 1
fi
checked=$(grep -c -- '-p=' "$log" || true)
echo "tidy.sh: $checked files, no findings"

#!/usr/bin/env bash
# Builds the fuzz targets (preset "fuzz"), replays the seed corpus, then
# fuzzes each target for a bounded time.  Fails on any finding.
#
#   .ci/fuzz.sh [SECONDS_PER_TARGET]      default: $FUZZ_SECONDS, else 60
#
# Needs cmake, clang++ and the libFuzzer runtime (Debian: cmake, clang,
# libclang-rt-dev).  Findings are kept in build/fuzz/findings/.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-${FUZZ_SECONDS:-60}}
if ! [[ $seconds =~ ^[0-9]+$ ]] || ((seconds == 0)); then
  echo "fuzz.sh: seconds per target must be a positive whole number, not '$seconds'" >&2
  exit 2
fi
targets=(log2img img2log savinfo diff2log)

missing() { echo "fuzz.sh: $1 is missing; install $2" >&2; exit 2; }
command -v cmake >/dev/null || missing cmake "cmake"
command -v clang++ >/dev/null || missing clang++ "clang"

work=$(mktemp -d "${TMPDIR:-/tmp}/savtools-fuzz.XXXXXX")
scratch_parent=/dev/shm
[[ -d $scratch_parent && -w $scratch_parent ]] || scratch_parent=$work
export SAVTOOLS_FUZZ_DIR
SAVTOOLS_FUZZ_DIR=$(mktemp -d "$scratch_parent/savtools-fuzz-scratch.XXXXXX")
cleanup() { rm -rf "$work" "$SAVTOOLS_FUZZ_DIR"; }
trap cleanup EXIT

printf 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }\n' \
  >"$work/probe.cpp"
clang++ -fsanitize=fuzzer,address,undefined "$work/probe.cpp" -o "$work/probe" 2>"$work/probe.log" ||
  { cat "$work/probe.log" >&2; missing "the libFuzzer runtime" "libclang-rt-dev"; }

echo "== building (preset fuzz)"
{ cmake --preset fuzz && cmake --build build/fuzz; } >"$work/build.log" 2>&1 ||
  { cat "$work/build.log" >&2; exit 1; }

findings=build/fuzz/findings
mkdir -p "$findings"
bin=build/fuzz/fuzz
options=(-timeout=30 -rss_limit_mb=2048 -print_final_stats=1)

failed=0
for target in "${targets[@]}"; do
  log=$work/$target.log
  echo "== $target: replaying the seed corpus"
  if ! "$bin/fuzz_$target" "${options[@]}" -runs=0 "fuzz/corpus/$target" >"$log" 2>&1; then
    tail -n 40 "$log" >&2
    echo "FAIL: $target: a seed input fails" >&2
    failed=1
    continue
  fi

  echo "== $target: fuzzing for ${seconds}s"
  # New inputs go to a scratch corpus, never into the repository.
  mkdir -p "$work/corpus-$target"
  status=0
  "$bin/fuzz_$target" "${options[@]}" -max_total_time="$seconds" \
    -artifact_prefix="$findings/$target-" "$work/corpus-$target" "fuzz/corpus/$target" \
    >"$log" 2>&1 || status=$?
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  corpus=$(find "$work/corpus-$target" -type f | wc -l)
  echo "$target: ${runs:-?} executions, $corpus new corpus inputs, exit status $status"
  if ((status != 0)); then
    tail -n 60 "$log" >&2
    echo "FAIL: $target: finding(s) in $findings:" >&2
    ls -l "$findings" >&2
    failed=1
  fi
done

if ((failed)); then exit 1; fi
echo "fuzz.sh: no findings"

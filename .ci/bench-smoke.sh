#!/usr/bin/env bash
# Smoke test of bench/run: tiny inputs, few runs.  It fails only when the
# benchmark script or one of the programs fails; the timings and targets
# it prints are not checked (they mean little on tiny inputs).
#
# Usage: .ci/bench-smoke.sh [BUILD_DIR]   (default: build/release, built
# with the release preset if its programs are not there yet)
# Needs the Debian packages hyperfine, jq and time.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

build_dir=${1:-build/release}
if [[ ! -x "$build_dir/programs/log2img" || ! -x "$build_dir/programs/img2log" ||
      ! -x "$build_dir/programs/savinfo" || ! -x "$build_dir/programs/diff2log" ]]; then
  if [[ $# -gt 0 ]]; then
    echo "bench-smoke: no programs in $build_dir" >&2
    exit 1
  fi
  echo "bench-smoke: building the release preset" >&2
  cmake --workflow --preset release
fi

if bench/run --build-dir "$build_dir" --records 3000 --runs 3 --warmup 1; then
  echo "bench-smoke: benchmark ran"
else
  status=$?
  echo "bench-smoke: benchmark FAILED (exit $status)" >&2
  exit "$status"
fi

#!/usr/bin/env bash
# Writes the seed corpus of the fuzz targets into fuzz/corpus/: builds
# make_seeds (fuzz/make_seeds.cpp, which makes every seed) in a build with
# tests and runs it.  The input layouts are described at the top of each
# target (fuzz/*_fuzz.cpp).
#
# Usage: fuzz/make_seeds.sh [BUILD_DIR]      default: build/ci
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build/ci}
cmake --build "$build" --target make_seeds
"$build/fuzz/make_seeds" fuzz/corpus

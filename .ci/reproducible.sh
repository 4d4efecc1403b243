#!/usr/bin/env bash
# Reproducible builds: makes the .deb, the .tar.gz and the Windows .zip of
# the commit checked out here twice, from two fresh clones at different
# paths (the second on another file system where /dev/shm is there), one
# after the other, with different umasks and time zones, and checks that
# each package comes out byte for byte the same.  Uncommitted changes are
# not part of it.
#
# Debian packages it needs (besides the essential ones: coreutils, gzip,
# tar): git cmake make g++ dpkg-dev file g++-mingw-w64-x86-64-posix zip
#   and for the web page's module: clang-19 lld-19 wasi-libc libc++-19-dev-wasm32
#   libc++abi-19-dev-wasm32 libclang-rt-19-dev-wasm32
set -euo pipefail
cd "$(dirname "$0")/.."

source .ci/lib.sh

need_commands git:git cmake:cmake cpack:cmake make:make c++:g++ \
              dpkg-shlibdeps:dpkg-dev file:file zip:zip \
              x86_64-w64-mingw32-g++-posix:g++-mingw-w64-x86-64-posix
need_web_toolchain
stop_if_missing

commit=$(git rev-parse HEAD)
version=$(project_version)
[ -z "$(git status --porcelain --untracked-files=no)" ] ||
  echo "reproducible.sh: note: uncommitted changes are left out; this checks $commit"

first=$(mktemp -d "${TMPDIR:-/tmp}/savtools-repro.XXXXXX")
second_parent=/dev/shm
[[ -d $second_parent && -w $second_parent ]] || second_parent=${TMPDIR:-/tmp}
second=$(mktemp -d "$second_parent/savtools-repro-second.XXXXXX")
trap 'rm -rf "$first" "$second"' EXIT

# build_packages DIR UMASK TZ: clones the commit into DIR/savtools (a path
# of a different length each time), builds and packages, and leaves the
# packages in DIR/out.
build_packages() {
  local dir=$1 tree=$1/savtools-$2
  git clone -q --no-checkout "$PWD" "$tree"
  git -C "$tree" checkout -q --detach "$commit"
  mkdir "$dir/out"
  (
    cd "$tree"
    umask "$2"
    export TZ=$3
    cmake --workflow --preset release >"$dir/build.log" 2>&1
    (cd build/release && cpack -G DEB && cpack -G TGZ) >>"$dir/build.log" 2>&1
    cmake --workflow --preset windows >>"$dir/build.log" 2>&1
  ) || { tail -n 40 "$dir/build.log" >&2; die "the build in $tree failed"; }
  cp "$tree"/build/release/packages/savtools_"$version"_*.deb \
     "$tree"/build/release/packages/savtools-"$version"-Linux.tar.gz \
     "$tree"/build/windows/packages/savtools-"$version"-win64.zip "$dir/out/"
}

step "first build: $first, umask 022, UTC"
build_packages "$first" 022 UTC0
step "second build: $second, umask 002, UTC-9"
build_packages "$second" 0002 JST-9

step "compare"
failed=0
for package in "$first"/out/*; do
  name=$(basename "$package")
  other=$second/out/$name
  if [ ! -f "$other" ]; then
    echo "$name: only the first build made it"; failed=1
  elif cmp -s "$package" "$other"; then
    echo "$name: identical ($(sha256sum <"$package" | cut -c1-16))"
  else
    echo "$name: DIFFERS"; failed=1
    cmp -l "$package" "$other" | head -n 5 || true
  fi
done
[ "$(ls "$first/out" | wc -l)" -eq 3 ] || die "expected three packages, got: $(ls "$first/out")"
if ((failed)); then
  kept=build/reproducible
  rm -rf "$kept" && mkdir -p "$kept"
  cp -r "$first/out" "$kept/first" && cp -r "$second/out" "$kept/second"
  die "two builds of $commit differ; their packages are in $kept"
fi
echo "reproducible.sh: two builds of $commit give the same packages"

#!/usr/bin/env bash
# Builds the release preset, makes the .deb and the .tar.gz with CPack,
# installs the .deb, runs the programs from PATH (a round trip, the usage),
# checks the manual pages and removes the package again.
#
# Runs as root on Debian 12.  Debian packages it needs (besides the
# essential ones: coreutils, diffutils, dpkg, gzip, tar):
#   build-essential cmake dpkg-dev file man-db groff-base lintian
#   and for the web page's module: clang-19 lld-19 wasi-libc libc++-19-dev-wasm32
#   libc++abi-19-dev-wasm32 libclang-rt-19-dev-wasm32
# (dpkg-dev gives dpkg-shlibdeps, which with `file` computes the Depends
# field.  The release preset builds no tests, so GoogleTest is not needed.)
set -euo pipefail

cd "$(dirname "$0")/.."

source .ci/lib.sh

[ "$(id -u)" -eq 0 ] || die "must run as root (dpkg -i)"

need_commands c++:build-essential make:build-essential cmake:cmake cpack:cmake \
              dpkg-shlibdeps:dpkg-dev file:file man:man-db groff:groff-base \
              lintian:lintian cmp:diffutils dpkg:dpkg
need_web_toolchain
stop_if_missing

build=build/release
packages=$build/packages
version=$(project_version)

step "build (release preset, configured afresh)"
# Afresh, as a packager builds: no cached setting of an earlier configure
# (the maintainer, say) carries over.
cmake --workflow --preset release --fresh
# Packagers build without the test dependencies: the release configuration
# never looks for GoogleTest.
if grep -qiE '^(GTEST_[A-Z_]*|GTest_DIR):' "$build/CMakeCache.txt"; then
  die "the release preset looks for GoogleTest"
fi

step "cpack DEB and TGZ"
rm -rf "$packages"
(cd "$build" && cpack -G DEB && cpack -G TGZ)
deb=$(ls "$packages"/savtools_"$version"_*.deb)
tgz=$(ls "$packages"/savtools-"$version"-*.tar.gz)
echo "$deb"
echo "$tgz"

step "package contents"
fields=$(dpkg-deb -f "$deb" Package Version Section Depends Maintainer)
echo "$fields"
grep -qx 'Section: utils' <<<"$fields" || die "Section is not utils"
check_depends "$deb"
check_package_files "$deb" "$tgz"

step "lintian"
check_lintian "$deb"

work=$(mktemp -d)
installed=no
cleanup() {
  if [ "$installed" = yes ]; then dpkg -r savtools >/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

step "dpkg -i"
# Minimal images may tell dpkg to skip manual pages and docs; keep ours.
dpkg --path-include='/usr/share/man/man1/*' --path-include='/usr/share/doc/savtools/*' -i "$deb"
installed=yes
hash -r
for program in "${programs[@]}"; do
  [ "$(command -v "$program")" = "/usr/bin/$program" ] ||
    die "$program on PATH is $(command -v "$program" || echo nothing)"
done

step "the installed programs"
check_installed_programs

step "manual pages"
for page in "${programs[@]}"; do
  [ -f /usr/share/man/man1/$page.1.gz ] || die "/usr/share/man/man1/$page.1.gz not installed"
  where=$(man -w $page) || die "man -w $page found nothing"
  [ "$where" = /usr/share/man/man1/$page.1.gz ] || die "man -w $page gives $where"
done
[ -f /usr/share/doc/savtools/README.md ] || die "README.md not installed"
grep -q 'id="savtools-module"' /usr/share/savtools/savtools.html ||
  die "/usr/share/savtools/savtools.html is not installed, or has no module inside"

step "dpkg -r"
dpkg -r savtools
installed=no
hash -r
for program in "${programs[@]}"; do
  [ ! -e "/usr/bin/$program" ] || die "/usr/bin/$program left after dpkg -r"
  [ ! -e "/usr/share/man/man1/$program.1.gz" ] || die "/usr/share/man/man1/$program.1.gz left after dpkg -r"
done
[ ! -e /usr/share/savtools ] || die "/usr/share/savtools left after dpkg -r"

echo "package.sh: all checks passed"

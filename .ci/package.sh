#!/usr/bin/env bash
# Builds the release preset, makes the .deb and the .tar.gz with CPack,
# installs the .deb, runs both programs from PATH on a round trip, checks
# the manual pages and removes the package again.
#
# Runs as root on Debian 12.  Debian packages it needs (besides the
# essential ones: coreutils, diffutils, dpkg, gzip, tar):
#   build-essential cmake dpkg-dev file man-db groff-base lintian
# (dpkg-dev gives dpkg-shlibdeps, which with `file` computes the Depends
# field.  The release preset builds no tests, so GoogleTest is not needed.)
set -euo pipefail

cd "$(dirname "$0")/.."

die() { echo "package.sh: $*" >&2; exit 1; }
step() { echo "== $*"; }

[ "$(id -u)" -eq 0 ] || die "must run as root (dpkg -i)"

missing=()
for tool in c++:build-essential make:build-essential cmake:cmake cpack:cmake \
            dpkg-shlibdeps:dpkg-dev file:file man:man-db groff:groff-base \
            lintian:lintian cmp:diffutils dpkg:dpkg; do
  command -v "${tool%%:*}" >/dev/null || missing+=("${tool#*:}")
done
[ ${#missing[@]} -eq 0 ] || die "missing packages: $(printf '%s\n' "${missing[@]}" | sort -u | tr '\n' ' ')"

build=build/release
packages=$build/packages
version=$(sed -n 's/^ *VERSION \([0-9.]*\)$/\1/p' CMakeLists.txt | head -n 1)
[ -n "$version" ] || die "cannot read the project version from CMakeLists.txt"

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
grep -q '^Depends: .*libc6' <<<"$fields" || die "Depends does not name libc6"
# Listings are kept in variables: `grep -q` at the end of a pipe could end
# the lister early, which pipefail would count as a failure.
deb_files=$(dpkg-deb -c "$deb" | awk '{print $NF}')
tgz_files=$(tar -tzf "$tgz" | sed 's|^[^/]*/||')
for path in bin/log2img bin/img2log share/man/man1/log2img.1.gz share/man/man1/img2log.1.gz; do
  grep -qx "./usr/$path" <<<"$deb_files" || die "$deb lacks /usr/$path"
  grep -qx "$path" <<<"$tgz_files" || die "$tgz lacks $path"
done
grep -qx "share/doc/savtools/LICENSE" <<<"$tgz_files" || die "$tgz lacks the LICENSE"
for path in copyright changelog.gz; do
  grep -qx "./usr/share/doc/savtools/$path" <<<"$deb_files" || die "$deb lacks /usr/share/doc/savtools/$path"
done

step "lintian"
# Debian's own checks: any error (E:) or warning (W:) fails; notes (I:)
# are shown only.
status=0
report=$(lintian --display-info "$deb" 2>&1) || status=$?
[ -z "$report" ] || echo "$report"
# Status 1 means tags at lintian's own failing level; above that, lintian
# itself failed.
[ "$status" -le 1 ] || die "lintian failed with status $status"
if grep -qE '^[EW]: ' <<<"$report"; then
  die "lintian finds errors or warnings in $deb"
fi

work=$(mktemp -d)
installed=no
cleanup() {
  if [ "$installed" = yes ]; then dpkg -r savtools >/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

step "dpkg -i"
# Minimal images may tell dpkg to skip manual pages and docs; keep ours.
dpkg --path-include='/usr/share/man/man1/log2img.1.gz' \
     --path-include='/usr/share/man/man1/img2log.1.gz' \
     --path-include='/usr/share/doc/savtools/*' \
     -i "$deb"
installed=yes
hash -r
[ "$(command -v log2img)" = /usr/bin/log2img ] || die "log2img on PATH is $(command -v log2img || echo nothing)"
[ "$(command -v img2log)" = /usr/bin/img2log ] || die "img2log on PATH is $(command -v img2log || echo nothing)"

step "round trip from PATH"
examples/round-trip.sh "$(command -v log2img)" "$(command -v img2log)"

status=0
log2img 2>"$work/err" || status=$?
[ "$status" -eq 1 ] || die "log2img without operands exited with $status"
grep -qx 'Usage:log2img msxPlayer_sav_file dsk_file' "$work/err" || die "log2img usage text is wrong"

step "manual pages"
for page in log2img img2log; do
  [ -f /usr/share/man/man1/$page.1.gz ] || die "/usr/share/man/man1/$page.1.gz not installed"
  where=$(man -w $page) || die "man -w $page found nothing"
  [ "$where" = /usr/share/man/man1/$page.1.gz ] || die "man -w $page gives $where"
done
[ -f /usr/share/doc/savtools/README.md ] || die "README.md not installed"

step "dpkg -r"
dpkg -r savtools
installed=no
hash -r
[ ! -e /usr/bin/log2img ] && [ ! -e /usr/bin/img2log ] || die "programs left after dpkg -r"
[ ! -e /usr/share/man/man1/log2img.1.gz ] || die "manual page left after dpkg -r"

echo "package.sh: all checks passed"

# What the CI scripts share: their messages, the packages they need, the
# project's version, the programs, and the checks of a .deb and its
# .tar.gz.  Sourced by each script once it has moved to the repository's
# top folder.

script_name=${0##*/}
# The programs, as every package holds them.
programs=(log2img img2log savinfo diff2log)
die() { echo "$script_name: $*" >&2; exit 1; }
step() { echo "== [${SECONDS} s] $*"; }

# Packages found missing, named all at once by stop_if_missing.
missing=()
# need_commands COMMAND:PACKAGE ...: notes the package of each missing command.
need_commands() {
  local pair
  for pair in "$@"; do
    command -v "${pair%%:*}" >/dev/null || missing+=("${pair#*:}")
  done
}
# need_packages PACKAGE ...: notes each Debian package that is not installed.
need_packages() {
  local package
  for package in "$@"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q ' installed$' ||
      missing+=("$package")
  done
}
stop_if_missing() {
  [ ${#missing[@]} -eq 0 ] ||
    die "missing packages: $(printf '%s\n' "${missing[@]}" | sort -u | tr '\n' ' ')"
}

# The version in the top CMakeLists.txt.
project_version() {
  local version
  version=$(sed -n 's/^ *VERSION \([0-9.]*\)$/\1/p' CMakeLists.txt | head -n 1)
  [ -n "$version" ] || die "cannot read the project version from CMakeLists.txt"
  echo "$version"
}

# need_web_toolchain: notes the packages that building the web page's
# module takes (clang 19 for wasm32-wasi and its libraries).
need_web_toolchain() {
  need_commands clang++-19:clang-19 wasm-ld-19:lld-19
  need_packages wasi-libc libc++-19-dev-wasm32 libc++abi-19-dev-wasm32 libclang-rt-19-dev-wasm32
}

# check_package_files DEB TGZ: both hold the programs, their manual pages
# and the web page, in the places each kind of package keeps them.
check_package_files() {
  local deb=$1 tgz=$2 deb_files tgz_files path
  # Listings are kept in variables: `grep -q` at the end of a pipe could
  # end the lister early, which pipefail would count as a failure.
  deb_files=$(dpkg-deb -c "$deb" | awk '{print $NF}')
  tgz_files=$(tar -tzf "$tgz" | sed 's|^[^/]*/||')
  for path in "${programs[@]/#/bin/}" "${programs[@]/%/.1.gz}" share/savtools/savtools.html; do
    [[ $path != *.1.gz ]] || path=share/man/man1/$path
    grep -qx "./usr/$path" <<<"$deb_files" || die "$deb lacks /usr/$path"
    grep -qx "$path" <<<"$tgz_files" || die "$tgz lacks $path"
  done
  grep -qx "share/doc/savtools/LICENSE" <<<"$tgz_files" || die "$tgz lacks the LICENSE"
  for path in copyright changelog.gz; do
    grep -qx "./usr/share/doc/savtools/$path" <<<"$deb_files" ||
      die "$deb lacks /usr/share/doc/savtools/$path"
  done
}

# check_depends DEB: the programs need the C library and nothing else (on
# some targets, libgcc-s1 with it, which every system has): the parts of
# the C++ library they use are linked into them.
check_depends() {
  local deb=$1 depends entry
  depends=$(dpkg-deb -f "$deb" Depends)
  grep -qE '(^|, )libc6 \(>= [0-9.]+\)(,|$)' <<<"$depends" || die "Depends does not name libc6: $depends"
  while read -r entry; do
    case $entry in
      libc6\ * | libgcc-s1\ * | libc6 | libgcc-s1) ;;
      *) die "$deb depends on $entry: the programs need only the C library ($depends)" ;;
    esac
  done < <(tr ',' '\n' <<<"$depends" | sed 's/^ *//')
}

# check_lintian DEB: Debian's own checks.  Any error (E:) or warning (W:)
# fails; notes (I:) are only shown.  Lintian's status is non-zero for
# errors too, so it is read only once the tags are.
check_lintian() {
  local deb=$1 report status=0
  report=$(lintian --display-info "$deb" 2>&1) || status=$?
  [ -z "$report" ] || echo "$report"
  ! grep -qE '^[EW]: ' <<<"$report" || die "lintian finds errors or warnings in $deb"
  [ "$status" -eq 0 ] || die "lintian itself failed (status $status)"
}

# check_installed_programs [RUNNER]: the programs installed in /usr/bin
# convert a disk image both ways, and they, savinfo and diff2log show their
# usage, run by RUNNER (qemu-user, for another processor's) if given.
check_installed_programs() {
  local runner=${1:-} err status=0
  examples/round-trip.sh /usr/bin/log2img /usr/bin/img2log $runner
  err=$($runner /usr/bin/log2img 2>&1 >/dev/null) || status=$?
  [ "$status" -eq 1 ] || die "the installed log2img without operands exited with $status"
  grep -qx 'Usage:log2img msxPlayer_sav_file dsk_file' <<<"$err" ||
    die "the installed log2img shows no usage: $err"
  status=0
  err=$($runner /usr/bin/savinfo 2>&1 >/dev/null) || status=$?
  [ "$status" -eq 2 ] || die "the installed savinfo without operands exited with $status"
  grep -qx 'Usage: savinfo msxPlayer_sav_file dsk_file' <<<"$err" ||
    die "the installed savinfo shows no usage: $err"
  status=0
  err=$($runner /usr/bin/diff2log 2>&1 >/dev/null) || status=$?
  [ "$status" -eq 1 ] || die "the installed diff2log without operands exited with $status"
  grep -qx 'Usage: diff2log old_dsk_file new_dsk_file msxPlayer_sav_file' <<<"$err" ||
    die "the installed diff2log shows no usage: $err"
}


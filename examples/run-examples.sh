#!/bin/sh
# Runs the examples of README.md and of the manual pages as what they are,
# transcripts of a console, and fails where a command's output or status
# is not the one shown.  An example is a ```console block of the README or
# a .EX block of a manual page: a line "$ COMMAND" is a command,
# a line "> MORE" right after it continues the command, and every other
# line is what the command prints (standard output and standard error
# together).  Every command must end with status 0; a failing program shows
# its status with "; echo $?".  An example with no command is not one that
# runs, and fails.
#
# Each example runs in a fresh folder, each command in a fresh sh, with the
# programs under test first on PATH and these files to hand:
#   game.dsk     a 720 KB FAT12 disk made with mtools, holding GAME.BAS
#   game.sav     the sav file of a session on it that saved HISCORE.TXT:
#                the sectors that copying the file changed, one record each,
#                as diff2log writes them
#   game.dsk.gz  game.dsk, compressed
#
# Usage: examples/run-examples.sh [BUILD_DIR]
#        examples/run-examples.sh LOG2IMG IMG2LOG [RUNNER [OPTION...]]
# BUILD_DIR defaults to build/release.  RUNNER runs the programs: qemu-user
# and its options for another processor's.  Without mtools the script
# skips (status 77), saying why on standard output and in the file
# $SAVTOOLS_SKIP_NOTE, if set, for ctest to show.
set -eu

here=$(cd "$(dirname "$0")/.." && pwd)
documents="README.md man/log2img.1 man/img2log.1 man/savinfo.1 man/diff2log.1"

. "$here/tests/scripts/common.sh"
take_programs "$@"

case $log2img in
  *.exe) skip "the examples are POSIX shell sessions; the Windows programs are tested by the program tests" ;;
esac
command -v mformat >/dev/null 2>&1 || skip "mtools is not installed (Debian package mtools)"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The programs as the examples call them: by name, from PATH.
mkdir "$work/bin"
put_on_path() {  # NAME PROGRAM
  program=$2
  case $program in /*) ;; *) program=$PWD/$program ;; esac
  if [ -z "$runner" ]; then
    ln -s "$program" "$work/bin/$1"
  else
    printf '#!/bin/sh\nexec %s "%s" "$@"\n' "$runner" "$program" > "$work/bin/$1"
    chmod +x "$work/bin/$1"
  fi
}
put_on_path log2img "$log2img"
put_on_path img2log "$img2log"
put_on_path savinfo "$savinfo"
put_on_path diff2log "$diff2log"

make_fixtures() {
  mkdir "$work/fixtures"
  cd "$work/fixtures"
  head -c 737280 /dev/zero > game.dsk
  MTOOLS_SKIP_CHECK=1 mformat -i game.dsk -f 720 -v GAME ::
  printf '10 PRINT "HELLO"\n20 GOTO 10\n' > GAME.BAS
  mcopy -i game.dsk GAME.BAS ::
  cp game.dsk session.dsk
  printf 'ANNA   48200\nBEN    31950\nCARL   12000\n' > HISCORE.TXT
  mcopy -i session.dsk HISCORE.TXT ::
  # The session's sav file: diff2log records each sector that copying the
  # file changed.
  "$work/bin/diff2log" game.dsk session.dsk game.sav
  gzip -9 -n -c game.dsk > game.dsk.gz
  rm GAME.BAS HISCORE.TXT session.dsk
  cd "$here"
}

# The examples of one document, one line each: "B LINE" opens an example
# that starts at line LINE, "L TEXT" is one of its lines, "E" closes it.
# Roff escapes in the manual pages are read back into the characters they
# stand for; one that is not known here stops the run.
extract() {
  awk -v doc="$1" '
    function fail(why) { print "X " FILENAME ":" NR ": " why; exit }
    function unescape(text,    out, c, two) {
      out = ""
      while ((i = index(text, "\\")) > 0) {
        out = out substr(text, 1, i - 1)
        c = substr(text, i + 1, 1)
        two = substr(text, i + 1, 4)
        if (c == "-") { out = out "-"; text = substr(text, i + 2) }
        else if (c == "e" || c == "\\") { out = out "\\"; text = substr(text, i + 2) }
        else if (c == "&") { text = substr(text, i + 2) }
        else if (two == "(aq") { out = out "\047"; text = substr(text, i + 5) }
        else if (two == "(dq") { out = out "\""; text = substr(text, i + 5) }
        else fail("an escape that this script does not read: \\" c)
      }
      return out text
    }
    doc ~ /\.md$/ {
      if (!inside && /^```console[ \t]*$/) { inside = 1; print "B " NR; next }
      if (inside && /^```[ \t]*$/) { inside = 0; print "E"; next }
      if (inside) print "L " $0
      next
    }
    /^\.EX/ { inside = 1; print "B " NR; next }
    /^\.EE/ { inside = 0; print "E"; next }
    inside && /^[.\047]/ { fail("a request inside an example") }
    inside { print "L " unescape($0) }
  ' "$here/$1"
}

examples=0
failures=0

# Runs the command in $work/command in the example's folder and compares
# what it prints, and its status, with what the example shows.
check_command() {
  [ -s "$work/command" ] || return 0
  printf '%s\n' "$shown" | sed '1s/^/$ /;2,$s/^/> /'
  status=0
  (cd "$work/example" && PATH="$work/bin:$PATH" LC_ALL=C timeout 120 sh -c "$(cat "$work/command")") \
    > "$work/actual" 2>&1 < /dev/null || status=$?
  cat "$work/actual"
  if ! cmp -s "$work/expected" "$work/actual"; then
    echo "FAILED: $where: the output differs from the example's:"
    diff -u "$work/expected" "$work/actual" | tail -n +3
    failed=yes
  elif [ "$status" -ne 0 ]; then
    echo "FAILED: $where: the command ended with status $status"
    failed=yes
  fi
  : > "$work/command"
}

# Runs the examples of one document, each from a fresh copy of the fixtures.
run_document() {
  extract "$1" > "$work/examples"
  while IFS= read -r line; do
    case $line in
      "X "*)
        printf 'FAILED: %s\n' "${line#X }"
        failures=$((failures + 1)) ;;
      "B "*)
        where="$1, line ${line#B }"
        echo "== $where"
        rm -rf "$work/example"
        cp -R "$work/fixtures" "$work/example"
        : > "$work/command"
        : > "$work/expected"
        failed=no
        commands=0
        examples=$((examples + 1)) ;;
      'L $ '* | 'L $')
        [ $failed = yes ] || check_command
        shown=${line#L \$}
        shown=${shown# }
        printf '%s\n' "$shown" > "$work/command"
        commands=$((commands + 1))
        : > "$work/expected" ;;
      'L > '*)
        if [ -s "$work/command" ] && [ ! -s "$work/expected" ]; then
          printf '%s\n' "${line#L > }" >> "$work/command"
          shown="$shown
${line#L > }"
        else
          printf '%s\n' "${line#L }" >> "$work/expected"
        fi ;;
      "L "*)
        printf '%s\n' "${line#L }" >> "$work/expected" ;;
      E)
        [ $failed = yes ] || check_command
        if [ $commands -eq 0 ]; then
          echo "FAILED: $where: no command: write it as a transcript, each command after \"\$ \""
          failed=yes
        fi
        [ $failed = no ] || failures=$((failures + 1)) ;;
    esac
  done < "$work/examples"
}

make_fixtures
for document in $documents; do
  run_document "$document"
done
if [ $failures -ne 0 ]; then
  echo "$failures of $examples examples did not run as shown"
  exit 1
fi
echo "all $examples examples ran as shown"

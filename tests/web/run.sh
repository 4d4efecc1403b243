#!/bin/sh
# Runs the page's browser tests (page.test.mjs) in one browser, or skips
# them (status 77, the reason in $SAVTOOLS_SKIP_NOTE) where the page was
# not built or node, the test's driver or the browser is missing.
# Usage: run.sh chromium|firefox LOG2IMG IMG2LOG SAVINFO CASE_FILES
# (CASE_FILES writes the conversions' case tables out as files).
# Environment: SAVTOOLS_PAGE_DIR (the built pages, empty when none),
# SAVTOOLS_PAGE_MISSING (why not), SAVTOOLS_SCREENSHOTS.
set -eu
browser=$1
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../scripts/common.sh"

[ -n "${SAVTOOLS_PAGE_DIR:-}" ] || skip "the web page was not built: ${SAVTOOLS_PAGE_MISSING:-}"
command -v node >/dev/null || skip "no node (Debian package nodejs)"
[ -d "$here/node_modules/puppeteer-core" ] ||
  skip "no puppeteer-core in tests/web/node_modules (run: npm ci --prefix tests/web)"
case $browser in
  chromium) executable=/usr/bin/chromium package=chromium ;;
  firefox) executable=/usr/bin/firefox-esr package=firefox-esr ;;
  *) echo "run.sh: unknown browser $browser" >&2; exit 2 ;;
esac
[ -x "$executable" ] || skip "no $executable (Debian package $package)"

export SAVTOOLS_BROWSER=$browser
export SAVTOOLS_PAGE="$SAVTOOLS_PAGE_DIR/savtools.html"
export SAVTOOLS_SITE="$SAVTOOLS_PAGE_DIR/site"
export LOG2IMG=$2 IMG2LOG=$3 SAVINFO=$4
# The page is compared with the programs built here, run directly, whatever
# runs the programs under test.
unset SAVTOOLS_RUNNER
# The browsers want a home of their own and no display.  The case tables'
# files go into that home too, and all of it goes at the end.
HOME=$(mktemp -d)
export HOME
trap 'rm -rf "$HOME"' EXIT
unset DISPLAY WAYLAND_DISPLAY
export SAVTOOLS_CASES="$HOME/cases"
"$5" "$SAVTOOLS_CASES"
cd "$here"
node --test --test-reporter=spec page.test.mjs

# What the shell scripts that run as tests share; sourced, not run.

# skip REASON: ends the script as skipped (status 77), saying why on
# standard output and in the file $SAVTOOLS_SKIP_NOTE, if set, for ctest to
# show after the run.
skip() {
  echo "skipped: $*"
  if [ -n "${SAVTOOLS_SKIP_NOTE:-}" ]; then
    mkdir -p "$(dirname "$SAVTOOLS_SKIP_NOTE")"
    echo "$*" > "$SAVTOOLS_SKIP_NOTE"
  fi
  exit 77
}

# take_programs [BUILD_DIR] | take_programs LOG2IMG IMG2LOG [RUNNER...]:
# sets log2img and img2log to the programs, from BUILD_DIR (build/release
# by default) or as given, savinfo and diff2log to those beside log2img, and runner to
# the command that runs them (empty, or qemu-user and its options, split
# into its words again where it is used).  As in the program tests,
# SAVTOOLS_TEST_PROGRAMS names a folder of other programs to take instead
# (NAME or NAME.exe), and SAVTOOLS_RUNNER what runs them (by default wine
# for Windows programs, else RUNNER).
take_programs() {
  if [ $# -ge 2 ]; then
    log2img=$1 img2log=$2
    shift 2
    runner=$*
  else
    build=$(cd "${1:-build/release}" && pwd)
    log2img=$build/programs/log2img img2log=$build/programs/img2log runner=
  fi
  if [ -n "${SAVTOOLS_TEST_PROGRAMS:-}" ]; then
    log2img=$SAVTOOLS_TEST_PROGRAMS/log2img img2log=$SAVTOOLS_TEST_PROGRAMS/img2log
    if [ ! -e "$log2img" ]; then
      log2img=$log2img.exe img2log=$img2log.exe runner=wine
    fi
  fi
  runner=${SAVTOOLS_RUNNER-$runner}
  savinfo=${log2img%log2img*}savinfo${log2img##*log2img}
  diff2log=${log2img%log2img*}diff2log${log2img##*log2img}
}

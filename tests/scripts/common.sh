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
# by default) or as given, savinfo and diff2log to those that come with
# log2img (each in its own folder of a build, beside it in a package), and
# runner to the command that runs them
# (empty, or qemu-user and its options, split into its words again where
# it is used).
take_programs() {
  if [ $# -ge 2 ]; then
    log2img=$1 img2log=$2
    case $log2img in
      */log2img/log2img)
        savinfo=${log2img%log2img/log2img}savinfo/savinfo
        diff2log=${log2img%log2img/log2img}diff2log/diff2log ;;
      *)
        savinfo=${log2img%log2img}savinfo
        diff2log=${log2img%log2img}diff2log ;;
    esac
    shift 2
    runner=$*
  else
    build=$(cd "${1:-build/release}" && pwd)
    log2img=$build/log2img/log2img img2log=$build/img2log/img2log runner=
    savinfo=$build/savinfo/savinfo diff2log=$build/diff2log/diff2log
  fi
}

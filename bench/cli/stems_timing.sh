#!/usr/bin/env bash
# stems_timing.sh BUILD_DIR [SONG] [RUNS]: whole-process timing of ovix-play --stems (the mix and
# three channel files from one pass) against the plain render of the same song to one file,
# best of RUNS (default 5) each, and the ratio. Default song: the corpus' airrr17_Dizzy_X.psg.
set -euo pipefail
build=$1
song=${2:-$(dirname "$0")/../../../shared/corpus/psg/airrr17_Dizzy_X.psg}
runs=${3:-5}
play="$build/bin/ovix-play"
work=$(mktemp -d "${TMPDIR:-/tmp}/ovix-stems-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
best() { # best CMD...: the fewest seconds of wall time over the runs
  local b="" t0 t1 t
  for _ in $(seq "$runs"); do
    t0=$(date +%s.%N)
    "$@"
    t1=$(date +%s.%N)
    t=$(awk -v a="$t0" -v b="$t1" 'BEGIN { print b - a }')
    b=$(awk -v a="$b" -v t="$t" 'BEGIN { print (a == "" || t < a) ? t : a }')
  done
  echo "$b"
}
plain=$(best "$play" -q -o "$work/plain.wav" "$song")
stems=$(best "$play" -q --stems "$work/stems" "$song")
awk -v p="$plain" -v s="$stems" -v n="$(basename "$song")" 'BEGIN {
  printf "%s: plain %.3f s, --stems (4 files) %.3f s, %.2fx\n", n, p, s, s / p }'

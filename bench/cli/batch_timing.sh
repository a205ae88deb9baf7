#!/usr/bin/env bash
# batch_timing.sh BUILD_DIR [CORPUS] [JOBS]: whole-process timing of ovix-play's batch rendering:
# the same songs one after another (-j 1) and JOBS at once (default 8), and the speed-up.
set -euo pipefail
build=$1
corpus=${2:-$(dirname "$0")/../../../shared/corpus}
jobs=${3:-8}
play="$build/bin/ovix-play"
work=$(mktemp -d "${TMPDIR:-/tmp}/ovix-batch-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
# Eight songs of one length (copies of one tune under eight names): with songs of unlike
# lengths the wall time of -j 8 is the longest song's, which measures the list, not the jobs.
tune=$(ls "$corpus"/psg/airrr17_GOLD_AXE.psg 2>/dev/null || ls "$corpus"/psg/*.psg | head -n 1)
for i in 1 2 3 4 5 6 7 8; do
  cp "$tune" "$work/song$i.psg"
  echo "$work/song$i.psg"
done > "$work/list.pl"
songs=$(wc -l < "$work/list.pl")
run() { # run JOBS: seconds of wall time
  rm -rf "$work/out"
  local t0 t1
  t0=$(date +%s.%N)
  "$play" -q -j "$1" -o "$work/out/" "$work/list.pl"
  t1=$(date +%s.%N)
  awk -v a="$t0" -v b="$t1" 'BEGIN { print b - a }'
}
one=$(run 1)
many=$(run "$jobs")
awk -v n="$songs" -v one="$one" -v j="$jobs" -v many="$many" -v cores="$(nproc)" 'BEGIN {
  printf "%d songs: -j 1 %.2f s, -j %d %.2f s, speed-up %.1fx (%d cores)\n", n, one, j, many, one / many, cores }'

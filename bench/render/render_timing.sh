#!/usr/bin/env bash
# render_timing.sh OVIX_PLAY [TUNE] [BASELINE_OVIX_PLAY] [-- EXTRA OPTIONS]: whole-process timing of
# `ovix-play -q --wav` (16-bit stereo 44.1 kHz unless the extra options say otherwise), the
# median of 9 runs, as times real time; with a baseline player, paired runs of both and the
# speed-up. TUNE defaults to the corpus' 258 s PSG. The WAV goes to a private temporary folder
# (TMPDIR=/dev/shm for tmpfs).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
player=$(realpath "$1"); shift
tune=${1:-$root/../shared/corpus/psg/airrr17_GOLD_AXE.psg}; [[ $# -gt 0 ]] && shift
base=""
if [[ $# -gt 0 && $1 != -- ]]; then base=$(realpath "$1"); shift; fi
[[ ${1:-} == -- ]] && shift
extra=("$@")
[[ -f $tune ]] || { echo "no tune at $tune" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Wall-clock seconds of one render into a fresh file, as a first render writes (replacing a
# file adds the kernel's freeing of the old one's pages: about 8 ms per 45 MB on tmpfs).
seconds() {
  local t0 t1
  rm -f "$work/out.wav"
  t0=$(date +%s%N)
  "$1" -q --wav "$work/out.wav" "${extra[@]}" "$tune"
  t1=$(date +%s%N)
  awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.4f\n", (b - a) / 1e9 }'
}
median() { sort -n | awk '{a[NR] = $1} END {print a[int((NR + 1) / 2)]}'; }

runs=9
: >"$work/new"; : >"$work/base"
for _ in $(seq $runs); do
  seconds "$player" >>"$work/new"
  [[ -n $base ]] && seconds "$base" >>"$work/base"
done
audio=$(python3 -c "import sys, wave; w = wave.open(sys.argv[1]); print(w.getnframes() / w.getframerate())" "$work/out.wav")
new=$(median <"$work/new")
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.4f", a / b }'; }
printf '%s: %.1f s of audio, median %.3f s, %.0fx real time\n' "$(basename "$tune")" "$audio" "$new" \
  "$(ratio "$audio" "$new")"
if [[ -n $base ]]; then
  old=$(median <"$work/base")
  printf 'baseline: median %.3f s, %.0fx real time; speed-up %.2fx\n' "$old" \
    "$(ratio "$audio" "$old")" "$(ratio "$old" "$new")"
fi

#!/usr/bin/env bash
# render_survey.sh OVIX_PLAY BASELINE_OVIX_PLAY: render_timing.sh (paired medians of 9, whole
# process) over each format and the option sets that change the render's path: every output
# format, other rates, a mute, a centre pan, --speed, YM tunes and --quality hq (the last two
# alone when the baseline lacks them). Needs the corpus in ../shared/corpus; a case whose tune
# is missing is left out.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
new=$1 base=$2
corpus=$root/../shared/corpus
psg=$corpus/psg/airrr17_GOLD_AXE.psg
cases=(
  "$psg|"
  "$psg|--format 16bit/mono"
  "$psg|--format 8bit/stereo"
  "$psg|--format 8bit/mono --rate 22050"
  "$psg|--rate 48000"
  "$psg|--rate 96000"
  "$psg|--mute B --pan ccc"
  "$psg|--speed 1.5"
  "$corpus/vtx/psgtools_KENO14.vtx|"
  "$corpus/ym/jukebox_ND-Credits.ym|"
  "$corpus/ym/jukebox_Locomotion.ym|"
  "$root/assets/demo.azx|"
  "$psg|--quality hq"
)
printf '| tune | options | new | baseline | speed-up |\n|---|---|---|---|---|\n'
for c in "${cases[@]}"; do
  tune=${c%%|*} opts=${c#*|}
  [[ -f $tune ]] || continue
  # A format or option the baseline does not know: the new player alone.
  # shellcheck disable=SC2086
  out=$(bash "$here/render_timing.sh" "$new" "$tune" "$base" -- $opts 2>/dev/null) ||
    out=$(bash "$here/render_timing.sh" "$new" "$tune" -- $opts; echo "baseline: -")
  n=$(sed -n 1p <<<"$out" | sed -E 's/.*median ([0-9.]+) s, ([0-9]+)x.*/\1 s (\2x)/')
  b=$(sed -n 2p <<<"$out" | sed -E -e 's/.*median ([0-9.]+) s, ([0-9]+)x real time; speed-up ([0-9.]+)x/\1 s (\2x)|\3x/' -e 's/^baseline: -$/-|-/')
  printf '| %s | %s | %s | %s | %s |\n' "$(basename "$tune")" "${opts:-default}" "$n" "${b%|*}" "${b#*|}"
done

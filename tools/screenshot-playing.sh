#!/usr/bin/env bash
# screenshot-playing.sh [BUILD_DIR] [OUTPUT]: plays a real VTX tune (the first one of the
# corpus, else the bundled demo) in the real program under Xvfb on the silent device, and
# saves the dialog once the song plays (Stop enabled, Now Playing filled, progress moved)
# into OUTPUT (default docs/playing.png).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
out=${2:-$root/docs/playing.png}
mkdir -p "$(dirname "$out")"
out=$(cd "$(dirname "$out")" && pwd)/$(basename "$out")
tune=$(find "$root/../shared/corpus/vtx" -maxdepth 1 -iname '*.vtx' 2>/dev/null | sort | head -n 1 || true)
[[ -n "$tune" ]] || tune=$root/assets/demo.vtx
tune=$(realpath "$tune")
config=$(mktemp -d)
trap 'rm -rf "$config"' EXIT
rm -f "$out"
export XDG_CONFIG_HOME=$config OVIX_SCREENSHOT_PLAYING=$out OVIX_AUDIO_DEVICE=null
# The program ends itself once it has taken the picture; the bound only guards a hang.
timeout 120 xvfb-run -a -s "-screen 0 1024x768x24" "$build/bin/ovix" "$tune"
test -s "$out" && echo "wrote $out ($(basename "$tune"))"

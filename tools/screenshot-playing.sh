#!/usr/bin/env bash
# screenshot-playing.sh [BUILD_DIR] [OUTPUT]: plays the bundled demo tune (assets/demo.vtx) in
# the real program under Xvfb on the silent device, and saves the dialog once the song plays
# (Stop enabled, Now Playing filled, progress moved) into OUTPUT (default docs/playing.png).
# The tune is named from its own folder, so the picture shows "demo.vtx" and no path of the
# machine it was taken on.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
out=${2:-$root/docs/playing.png}
mkdir -p "$(dirname "$out")"
out=$(cd "$(dirname "$out")" && pwd)/$(basename "$out")
build=$(cd "$build" && pwd)
config=$(mktemp -d)
trap 'rm -rf "$config"' EXIT
rm -f "$out"
export XDG_CONFIG_HOME=$config OVIX_SCREENSHOT_PLAYING=$out OVIX_AUDIO_DEVICE=null
# The program ends itself once it has taken the picture; the bound only guards a hang.
cd "$root/assets"
timeout 120 xvfb-run -a -s "-screen 0 1024x768x24" "$build/bin/ovix" demo.vtx
test -s "$out" && echo "wrote $out (demo.vtx)"

#!/usr/bin/env bash
# screenshot.sh [BUILD_DIR] [OUTPUT]: starts the real program with its default settings (a
# fresh settings folder) under Xvfb, or Qt's offscreen platform when xvfb-run is missing, and
# grabs the main dialog into OUTPUT (default docs/screenshot.png).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
out=${2:-$root/docs/screenshot.png}
mkdir -p "$(dirname "$out")"
out=$(cd "$(dirname "$out")" && pwd)/$(basename "$out")
config=$(mktemp -d)
trap 'rm -rf "$config"' EXIT
export XDG_CONFIG_HOME=$config OVIX_SCREENSHOT=$out OVIX_AUDIO_DEVICE=null
if command -v xvfb-run >/dev/null; then
  xvfb-run -a -s "-screen 0 1024x768x24" "$build/bin/ovix"
else
  QT_QPA_PLATFORM=offscreen "$build/bin/ovix"
fi
test -s "$out" && echo "wrote $out"

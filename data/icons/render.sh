#!/usr/bin/env bash
# render.sh: remakes the hicolor PNG sizes of the icon from io.github.ovix.Ovix.svg (rsvg-convert,
# Debian's librsvg2-bin). The SVG is the program's own icon, assets/ovix-icon.png, drawn to scale;
# the 64-pixel size is that file itself, so the theme and the window show the same picture.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
for size in 16 22 24 32 48 128 256; do
  mkdir -p "$here/${size}x${size}"
  rsvg-convert -w "$size" -h "$size" "$here/io.github.ovix.Ovix.svg" \
    -o "$here/${size}x${size}/io.github.ovix.Ovix.png"
done
mkdir -p "$here/64x64"
cp "$here/../../assets/ovix-icon.png" "$here/64x64/io.github.ovix.Ovix.png"

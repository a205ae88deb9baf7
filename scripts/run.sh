#!/usr/bin/env bash
# run.sh [ARGS...]: installs what is missing, builds incrementally into build/ and plays the
# bundled demo tune: in the desktop window (build/bin/ovix) when there is a display and that
# program is built, else in the terminal with ovix-play. Without a sound device the tune is
# rendered to demo.wav in the current folder instead. ARGS go to the player, before the tune.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
here=$(pwd)

"$root/scripts/setup.sh"
"$root/scripts/build.sh" "$root/build"

bin=$root/build/bin
tune=$root/assets/demo.vtx
[[ -f "$tune" ]] || tune=$root/assets/demo.psg

if [[ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" && -x "$bin/ovix" ]]; then
  exec "$bin/ovix" "$@" "$tune"
fi

# The device ovix-play would use: a --device among ARGS, else its own default.
device=()
args=("$@")
for ((i = 0; i < ${#args[@]}; i++)); do
  case ${args[i]} in
    --device) device=(--device "${args[i + 1]:-}") ;;
    --device=*) device=("${args[i]}") ;;
  esac
done
# ovix-play checks the device before it looks at any file, so naming no real song
# (/dev/null is refused) asks only whether a sound device is there.
probe=$("$bin/ovix-play" -q "${device[@]}" /dev/null 2>&1 || true)
if [[ "$probe" == *"no sound device"* ]]; then
  echo "run: no sound device here; rendering the demo tune to $here/demo.wav instead"
  exec "$bin/ovix-play" --wav "$here/demo.wav" "$@" "$tune"
fi
exec "$bin/ovix-play" "$@" "$tune"

#!/usr/bin/env bash
# playback_cpu.sh BINDIR [SECONDS]: CPU cost of real-time playback of the bundled demo tune
# (46 s) over SECONDS (default 20): ovix-play and the desktop player (offscreen), each on the
# null device and through ALSA (its file PCM into /dev/null, paced by the backend's clock).
# Per run: "whole" is the whole process from start to the stop (/usr/bin/time: start-up
# included, 10 ms resolution); "playing" is the steady state, every thread's run
# time (/proc/PID/task/*/schedstat, ns) and context switches (wakeups) over SECONDS after a
# 3 s start; peak RSS. Runs end by SIGINT (ovix-play) or SIGTERM (the desktop player).
set -euo pipefail
bin=$(realpath "$1")
secs=${2:-20}
root=$(cd "$(dirname "$0")/../.." && pwd)
song=$root/assets/demo.psg
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Sums over the threads of $1: run time in ns, and context switches.
runtime() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ s += $1 } END { print s + 0 }'; }
switches() {
  cat /proc/"$1"/task/*/status 2>/dev/null |
    awk '/^(non)?voluntary_ctxt_switches/ { s += $2 } END { print s + 0 }'
}

# measure NAME SIGNAL COMMAND...
measure() {
  local name=$1 sig=$2; shift 2
  /usr/bin/time -o "$work/t" -f '%e %U %S' "$@" >/dev/null 2>&1 </dev/null &
  local timer=$! pid=
  sleep 3
  pid=$(pgrep -P "$timer" | head -n 1)
  local r0 c0 t0 r1 c1 t1 hwm
  r0=$(runtime "$pid"); c0=$(switches "$pid"); t0=$(date +%s%N)
  sleep "$secs"
  r1=$(runtime "$pid"); c1=$(switches "$pid"); t1=$(date +%s%N)
  hwm=$(awk '/^VmHWM/ { print $2 }' /proc/"$pid"/status)
  kill -s "$sig" "$pid"
  wait "$timer" || true
  read -r wall user sys < <(tail -n 1 "$work/t")
  awk -v n="$name" -v w="$wall" -v u="$user" -v s="$sys" -v r=$((r1 - r0)) -v c=$((c1 - c0)) \
    -v dt=$((t1 - t0)) -v m="$hwm" 'BEGIN {
      printf "%-28s whole %6.3f %% core | playing %6.3f %% core, %6.1f wakeups/s | %5.1f MiB peak\n",
        n, 100 * (u + s) / w, 100 * r / dt, c / (dt / 1e9), m / 1024 }'
}

OVIX_AUDIO_DEVICE=null measure "ovix-play, null device" INT "$bin/ovix-play" -q "$song"
OVIX_AUDIO_DEVICE="file:'/dev/null',raw" measure "ovix-play, ALSA file PCM" INT \
  "$bin/ovix-play" -q "$song"
if [[ -x $bin/ovix ]]; then
  XDG_CONFIG_HOME=$work QT_QPA_PLATFORM=offscreen OVIX_AUDIO_DEVICE=null \
    measure "ovix (desktop), null device" TERM "$bin/ovix" "$song"
  XDG_CONFIG_HOME=$work QT_QPA_PLATFORM=offscreen OVIX_AUDIO_DEVICE="file:'/dev/null',raw" \
    measure "ovix (desktop), ALSA file PCM" TERM "$bin/ovix" "$song"
fi

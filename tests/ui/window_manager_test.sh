#!/usr/bin/env bash
# window_manager_test.sh OVIX [DESKTOP_ENTRY]: the real program on an X display (Xvfb), read as
# a window manager reads it: each window's title (_NET_WM_NAME) is exactly its caption, the main
# dialog asks for a fixed size and no maximise button, its WM_CLASS is the one the installed
# desktop entry names (StartupWMClass), and a box shown before the dialog is centred on the
# screen. Exit 77 (skipped) without Xvfb, xprop or xwininfo.
set -uo pipefail
ovix=$1 entry=${2:-}
for tool in Xvfb xprop xwininfo; do
  command -v "$tool" >/dev/null || { echo "no $tool: skipped"; exit 77; }
done
work=$(mktemp -d "${TMPDIR:-/tmp}/ovix-wm-XXXXXX")
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT
failed=0
fail() { echo "FAIL: $*"; failed=1; }

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
pids+=($!)
for _ in $(seq 100); do [[ -s $work/display ]] && break; sleep 0.1; done
[[ -s $work/display ]] || { echo "Xvfb did not start"; exit 1; }
export DISPLAY=:$(head -n 1 "$work/display") XDG_CONFIG_HOME=$work/config OVIX_AUDIO_DEVICE=null
unset QT_QPA_PLATFORM

# The mapped window titled exactly $1 (waits up to 10 s); its id on stdout.
window_named() {
  local id
  for _ in $(seq 100); do
    id=$(xwininfo -root -tree | awk -v name="\"$1\":" 'index($0, name) { print $1; exit }')
    if [[ -n $id ]] && xwininfo -id "$id" | grep -q IsViewable; then echo "$id"; return 0; fi
    sleep 0.1
  done
  return 1
}
# The titles of our mapped windows, for the failure message.
titles() { xwininfo -root -tree | grep -o '"[^"]*"' | grep -iv 'selection owner' | sort -u | tr '\n' ' '; }

# A file that cannot be opened: the dialog's own box comes before the dialog is shown.
"$ovix" "$work/missing.psg" >/dev/null 2>&1 &
pids+=($!)
if box=$(window_named "Ovix"); then
  read -r x y w h < <(xwininfo -id "$box" | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF}
    /Width:/ {w=$NF} /Height:/ {h=$NF} END {print x, y, w, h}')
  cx=$((x + w / 2)) cy=$((y + h / 2))
  (( cx > 600 && cx < 680 && cy > 472 && cy < 552 )) ||
    fail "the box before the dialog is at $x,$y (${w}x$h), not centred on the 1280x1024 screen"
else
  fail "no box titled exactly \"Ovix\"; titles: $(titles)"
fi
kill "${pids[-1]}"; wait "${pids[-1]}" 2>/dev/null

caption="Ovix Music Player v2.200 / zelkin / [azx/psg/vtx]"
"$ovix" >/dev/null 2>&1 &
pids+=($!)
if main=$(window_named "$caption"); then
  hints=$(xprop -id "$main" WM_NORMAL_HINTS)
  min=$(sed -n 's/.*minimum size: //p' <<<"$hints")
  max=$(sed -n 's/.*maximum size: //p' <<<"$hints")
  [[ -n $min && $min == "$max" ]] || fail "the main dialog's size hints are not fixed: $hints"
  read -r flags functions decorations < <(xprop -id "$main" _MOTIF_WM_HINTS |
    sed -n 's/.*= //p' | tr -d ',' | awk '{print $1, $2, $3}')
  (( flags & 1 )) && (( !(functions & 0x10) )) && (( !(decorations & 0x40) )) ||
    fail "the main dialog may be maximised: _MOTIF_WM_HINTS $flags $functions $decorations"
  if [[ -n $entry ]]; then
    wmclass=$(sed -n 's/^StartupWMClass=//p' "$entry")
    xprop -id "$main" WM_CLASS | grep -q "= \"$wmclass\"," ||
      fail "WM_CLASS is $(xprop -id "$main" WM_CLASS), not of the desktop entry's $wmclass"
  fi
else
  fail "no main dialog titled exactly \"$caption\"; titles: $(titles)"
fi
exit $failed

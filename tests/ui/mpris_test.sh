#!/usr/bin/env bash
# mpris_test.sh OVIX DEMO_VTX DATA: the real program on its own session bus (dbus-run-session),
# driven and read as the desktop's media keys and widgets do, with gdbus: Play, Stop and
# PlayPause as the dialog's button, PlaybackStatus, Metadata (title, artist, length, URL) and
# its PropertiesChanged at each song of a playlist, Quit; DesktopEntry and SupportedMimeTypes
# as the desktop entry and the MIME package in DATA (the source's data/) name them.
# Exit 77 (skipped) without the tools.
set -uo pipefail
ovix=$1 demo=$2 data=$3
for tool in dbus-run-session gdbus; do
  command -v "$tool" >/dev/null || { echo "no $tool: skipped"; exit 77; }
done
if [[ -z ${OVIX_MPRIS_INNER:-} ]]; then
  OVIX_MPRIS_INNER=1 exec dbus-run-session -- bash "$0" "$@" 2> >(grep -v 'fd limit' >&2)
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/ovix-mpris-XXXXXX")
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT
export QT_QPA_PLATFORM=offscreen OVIX_AUDIO_DEVICE=null XDG_CONFIG_HOME=$work/config
failed=0
fail() { echo "FAIL: $*"; failed=1; }

# A PSG of $2 frames (50 a second) that sounds channel A.
psg() {
  { printf 'PSG\x1a\0\0\0\0\0\0\0\0\0\0\0\0'
    for ((f = 0; f < $2; ++f)); do printf '\xff\x07\x3e\x08\x0f'; done; } >"$1"
}
bus() {
  gdbus call --session --dest org.mpris.MediaPlayer2.ovix --object-path /org/mpris/MediaPlayer2 \
    --method "$@" 2>&1
}
get() { bus org.freedesktop.DBus.Properties.Get org.mpris.MediaPlayer2.Player "$1"; }
getroot() { bus org.freedesktop.DBus.Properties.Get org.mpris.MediaPlayer2 "$1"; }
# Waits up to 10 s for property $1 to hold the text $2.
expect() {
  local got
  for _ in $(seq 100); do
    got=$(get "$1")
    [[ $got == *"$2"* ]] && return 0
    sleep 0.1
  done
  fail "$1 is $got, not with $2 ($3)"
  return 1
}
start() {
  "$ovix" "$@" >"$work/ovix.log" 2>&1 &
  pids+=($!)
  for _ in $(seq 100); do
    gdbus introspect --session --dest org.mpris.MediaPlayer2.ovix \
      --object-path /org/mpris/MediaPlayer2 >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  fail "org.mpris.MediaPlayer2.ovix never came on the bus"
  return 1
}
quit() {
  bus org.mpris.MediaPlayer2.Quit >/dev/null
  local pid=${pids[-1]}
  for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$pid" 2>/dev/null && fail "Quit left the program running"
  wait "$pid" || fail "the program ended with status $?"
}

psg "$work/song.psg" 1500   # 30 s: plays through the test
psg "$work/a.psg" 100
psg "$work/b.psg" 1500
printf '%s\n%s\n' "$work/a.psg" "$work/b.psg" >"$work/list.pl"

# What the desktop matches the player with: its installed desktop entry and the file types.
entries=("$data"/*.desktop)
[[ ${#entries[@]} == 1 && -f ${entries[0]} ]] || fail "not one desktop entry in $data: ${entries[*]}"
desktopid=$(basename "${entries[0]}" .desktop)
entrytypes=$(sed -n 's/^MimeType=//p' "${entries[0]}" | tr ';' '\n' | sed '/^$/d' | sort)
packagetypes=$(grep -ho '<mime-type type="[^"]*"' "$data"/mime/*.xml | cut -d'"' -f2 | sort)
[[ -n $entrytypes && $entrytypes == "$packagetypes" ]] ||
  fail "the desktop entry's types ($entrytypes) are not the MIME package's ($packagetypes)"
if start; then
  got=$(getroot DesktopEntry)
  [[ $got == "(<'$desktopid'>,)" ]] || fail "DesktopEntry is $got, not $desktopid"
  got=$(getroot SupportedMimeTypes | grep -o "'[^']*'" | tr -d "'" | sort)
  [[ $got == "$entrytypes" ]] || fail "SupportedMimeTypes are $got, not the entry's $entrytypes"
  quit
fi

# A song from the command line; the button through the bus.
if start "$work/song.psg"; then
  expect PlaybackStatus "'Playing'" "a file named on the command line plays"
  expect Metadata "'xesam:url': <'file://$work/song.psg'>" "the song's URL"
  expect Metadata "'xesam:title': <'song.psg'>" "a song without a title: its file name"
  bus org.mpris.MediaPlayer2.Player.Stop >/dev/null
  expect PlaybackStatus "'Stopped'" "Stop"
  expect CanPlay "true" "Idle again"
  bus org.mpris.MediaPlayer2.Player.Stop >/dev/null # nothing to stop: nothing happens
  bus org.mpris.MediaPlayer2.Player.Play >/dev/null
  expect PlaybackStatus "'Playing'" "Play"
  expect CanPlay "false" "playing"
  expect Metadata "'xesam:url'" "the song again"
  bus org.mpris.MediaPlayer2.Player.Play >/dev/null # already playing: nothing happens
  sleep 0.3
  expect PlaybackStatus "'Playing'" "a second Play"
  bus org.mpris.MediaPlayer2.Player.PlayPause >/dev/null
  expect PlaybackStatus "'Stopped'" "PlayPause while playing stops"
  expect CanPlay "true" "Idle after PlayPause"
  bus org.mpris.MediaPlayer2.Player.PlayPause >/dev/null
  expect PlaybackStatus "'Playing'" "PlayPause when Idle plays"
  quit
fi

# A playlist: the metadata follows each song, and the bus is told of it.
gdbus monitor --session --dest org.mpris.MediaPlayer2.ovix >"$work/signals" 2>/dev/null &
pids+=($!)
if start "$work/list.pl"; then
  expect Metadata "'xesam:url': <'file://$work/b.psg'>" "the list's second song"
  expect PlaybackStatus "'Playing'" "the list plays on"
  for song in a b; do
    grep -q "PropertiesChanged.*'Metadata'.*file://$work/$song.psg" "$work/signals" ||
      fail "no PropertiesChanged with the metadata of $song.psg"
  done
  grep -q "PropertiesChanged.*'PlaybackStatus': <'Playing'>" "$work/signals" ||
    fail "no PropertiesChanged with PlaybackStatus Playing"
  quit
fi

# A tune with a title, an author and a length.
if start "$demo"; then
  expect Metadata "'xesam:title': <'Lantern Road'>" "the tune's title"
  expect Metadata "'xesam:artist': <['The Ovix developers']>" "the author as artist"
  expect Metadata "'mpris:length': <int64 46000000>" "the length in microseconds"
  quit
fi
exit $failed

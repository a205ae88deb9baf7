#!/usr/bin/env bash
# The desktop player started where no display can be reached: a message and status 1, never
# Qt's abort. No settings file is written either (the settings are read after the window).
set -u
ovix=$1
home=$(mktemp -d "${TMPDIR:-/tmp}/ovix-nodisplay.XXXXXX") || exit 1
trap 'rm -rf "$home"' EXIT
err=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM XDG_CONFIG_HOME="$home" \
  XDG_RUNTIME_DIR="$home" "$ovix" 2>&1 >/dev/null)
status=$?
if [[ $status -ne 1 ]]; then echo "status $status, expected 1: $err"; exit 1; fi
if ! grep -q '^ovix: ' <<<"$err"; then echo "no message of ours: $err"; exit 1; fi
if [[ -n $(find "$home" -name registry.reg) ]]; then echo "settings written"; exit 1; fi
echo "no display: status 1, '$(grep '^ovix: ' <<<"$err" | head -c 60)...'"

#!/usr/bin/env bash
# tarnok_timing.sh TARNOK: whole-process timing of tarnok compress and expand on 20 MB files
# (register-major music data, text, random bytes), with the packed sizes beside gzip -9.
set -euo pipefail
tarnok=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
size=20000000
python3 - "$work" "$size" <<'PY'
import os, random, sys
work, size = sys.argv[1], int(sys.argv[2])
random.seed(3)
frames = size // 14 + 1
periods = [0x1AB, 0x17C, 0x153, 0x140, 0x11D, 0xFE, 0xE2, 0xD5]
tune = [random.randrange(8) for _ in range(32)]
planes = [bytearray(frames) for _ in range(14)]
for f in range(frames):
    step = f // 8
    lead = periods[(tune[step % 32] + (step // 32 * 7) % 4) % 8]
    bass = periods[step // 8 % 4] * 4
    drum = step % 4 == 0 and f % 8 < 3
    regs = [lead & 255, lead >> 8, (bass // 3) & 255, (bass // 3) >> 8, bass & 255, bass >> 8,
            2 + f % 8 if drum else 0, 0x30 if drum else 0x38, 15 - f % 8, 12 - f % 8 // 2,
            16 if drum else 10, 0x40, 0, 9 if drum and f % 8 == 0 else 255]
    for r in range(14):
        planes[r][f] = regs[r]
open(os.path.join(work, "music"), "wb").write(b"".join(planes)[:size])
words = "the chip plays a tune with three tones noise and one envelope while each frame brings fourteen register values".split()
text = " ".join(random.choice(words) for _ in range(size // 5))
open(os.path.join(work, "text"), "wb").write(text.encode()[:size])
open(os.path.join(work, "random"), "wb").write(os.urandom(size))
PY
# Wall-clock milliseconds of one command.
millis() { local t0 t1; t0=$(date +%s%N); "$@"; t1=$(date +%s%N); echo $(((t1 - t0) / 1000000)); }
printf '%-8s %12s %12s %12s %10s %10s\n' input bytes tarnok gzip-9 compress_ms expand_ms
for f in music text random; do
  c=$(millis "$tarnok" "$work/$f" "$work/$f.lzh")
  e=$(millis "$tarnok" "$work/$f.lzh" "$work/$f.out" E)
  cmp -s "$work/$f" "$work/$f.out" || { echo "$f: round trip differs"; exit 1; }
  g=$(gzip -9 -c "$work/$f" | wc -c)
  printf '%-8s %12d %12d %12d %11d %9d\n' "$f" "$(stat -c %s "$work/$f")" \
    "$(stat -c %s "$work/$f.lzh")" "$g" "$c" "$e"
done

#!/usr/bin/env bash
# tarnok_timing.sh TARNOK [RUNS [OLD_TARNOK]]: whole-process timing of tarnok compress and
# expand on 20 MB files (register-major music data, text, random bytes, and real text: the
# gunzipped pages of /usr/share/doc, when there are 20 MB of them), side by side with the
# yardsticks a user would reach for: `jlha ao5q` (Debian jlha-utils; JVM start included) for
# compress, `lhasa x` (Debian lhasa) on the same stream in an LHA header and `gzip -d` for
# expand; with OLD_TARNOK, an earlier build too (before/after in one run; its streams must be
# the same). Medians of RUNS (default 5) runs, taken in turns. A missing yardstick shows "-".
# Packed sizes beside gzip -9. The yardsticks are only run, nothing of theirs is read.
set -euo pipefail
tarnok=$(realpath "$1")
runs=${2:-5}
old=${3:+$(realpath "$3")}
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
open(os.path.join(work, "random"), "wb").write(random.Random(5).randbytes(size))
PY
# Real prose and change logs: the first 20 MB of the gunzipped documentation, in name order.
find /usr/share/doc -name '*.gz' -type f -print0 2>/dev/null | sort -z | xargs -0 -r zcat 2>/dev/null |
  head -c "$size" >"$work/doc" || true
inputs=(music text random)
[[ $(stat -c %s "$work/doc") -eq $size ]] && inputs+=(doc)

# tarnok's stream (after its 4-byte size field) as the one member of a level-0 LHA archive,
# with the CRC-16 of the original bytes, for lhasa to expand.
wrap_lha() {
  python3 - "$1" "$2" "$3" <<'PY'
import os, struct, sys
src, packed, out = sys.argv[1:4]
table = []
for i in range(256):
    c = i
    for _ in range(8):
        c = (c >> 1) ^ 0xA001 if c & 1 else c >> 1
    table.append(c)
crc = 0
for b in open(src, "rb").read():
    crc = (crc >> 8) ^ table[(crc ^ b) & 0xFF]
stream = open(packed, "rb").read()[4:]
name = b"data"
body = (b"-lh5-" + struct.pack("<IIIBBB", len(stream), os.path.getsize(src), 0x5A210000, 0x20, 0,
        len(name)) + name + struct.pack("<H", crc))
open(out, "wb").write(bytes([len(body), sum(body) & 0xFF]) + body + stream + b"\0")
PY
}

have() { command -v "$1" >/dev/null 2>&1; }
# Wall-clock milliseconds of one command, its output thrown away. Ratios: the other's time over
# tarnok's (above 1: tarnok is faster).
millis() { local t0 t1; t0=$(date +%s%N); "$@" >/dev/null 2>&1; t1=$(date +%s%N); echo $(((t1 - t0) / 1000000)); }
median() { printf '%s\n' "$@" | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
ratio() { [[ $2 == - ]] && echo - || awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f", b / a}'; }

printf '%-7s %9s %9s %6s | %7s %7s %7s %7s | %7s %7s %8s %8s %8s %8s\n' input tarnok_B gzip9_B MB/s \
  tk_c_ms old_c jlha_ms jlha/tk tk_e_ms old_e lhasa_ms gzipd_ms lhasa/tk gzipd/tk
for f in "${inputs[@]}"; do
  in=$work/$f
  "$tarnok" "$in" "$in.tk"
  "$tarnok" "$in.tk" "$in.out" E
  cmp -s "$in" "$in.out" || { echo "$f: round trip differs"; exit 1; }
  gzip -9 -c "$in" >"$in.gz"
  have lhasa && wrap_lha "$in" "$in.tk" "$in.lzh"
  if [[ -n $old ]]; then
    "$old" "$in" "$in.old"
    cmp -s "$in.tk" "$in.old" || { echo "$f: the streams of the two builds differ"; exit 1; }
  fi
  tc=() jc=() te=() le=() ge=() oc=() oe=()
  for ((i = 0; i < runs; ++i)); do
    tc+=("$(millis "$tarnok" "$in" "$in.tk2")")
    if [[ -n $old ]]; then
      oc+=("$(millis "$old" "$in" "$in.old")")
      oe+=("$(millis "$old" "$in.tk" "$in.out" E)")
    fi
    if have jlha; then rm -f "$in.j.lzh"; jc+=("$(millis jlha ao5q "$in.j.lzh" "$in")"); fi
    te+=("$(millis "$tarnok" "$in.tk" "$in.out" E)")
    if have lhasa; then
      rm -rf "$work/x" && mkdir "$work/x"
      le+=("$(cd "$work/x" && millis lhasa xq "$in.lzh")")
    fi
    ge+=("$(millis sh -c "gzip -d -c '$in.gz' >'$in.gout'")")
  done
  cmp -s "$in.tk" "$in.tk2" || { echo "$f: compress not repeatable"; exit 1; }
  if have lhasa; then cmp -s "$in" "$work/x/data" || { echo "$f: lhasa differs"; exit 1; }; fi
  c=$(median "${tc[@]}") e=$(median "${te[@]}") g=$(median "${ge[@]}")
  j=$(have jlha && median "${jc[@]}" || echo -)
  l=$(have lhasa && median "${le[@]}" || echo -)
  oc=$([[ -n $old ]] && median "${oc[@]}" || echo -)
  oe=$([[ -n $old ]] && median "${oe[@]}" || echo -)
  printf '%-7s %9d %9d %6.1f | %7d %7s %7s %7s | %7d %7s %8s %8d %8s %8s\n' "$f" \
    "$(stat -c %s "$in.tk")" "$(stat -c %s "$in.gz")" \
    "$(awk -v c="$c" -v s="$size" 'BEGIN {print s / c / 1000}')" "$c" "$oc" "$j" "$(ratio "$c" "$j")" \
    "$e" "$oe" "$l" "$g" "$(ratio "$e" "$l")" "$(ratio "$e" "$g")"
done

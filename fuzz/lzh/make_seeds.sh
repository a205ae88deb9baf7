#!/usr/bin/env bash
# make_seeds.sh TARNOK: regenerates the seeds of the LZH fuzz targets with the given tarnok
# program (a few small inputs of varied kinds, compressed; the encoder's round trip takes the
# inputs themselves).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
tarnok=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf 'abc' >"$work/abc"
printf 'abababab' >"$work/abab"
: >"$work/empty"
python3 -c "import sys; sys.stdout.write('the chip plays a tune of noise and tone\r\n' * 40)" >"$work/text"
python3 -c "import sys; sys.stdout.buffer.write(bytes(i // 37 % 256 for i in range(3000)))" >"$work/runs"
python3 -c "
import random, sys; random.seed(7)
sys.stdout.buffer.write(bytes(random.randrange(256) for _ in range(600)))" >"$work/random"
python3 -c "
import sys; planes = [bytes((r * 17 + (f // (r + 3))) % 256 for f in range(300)) for r in range(14)]
sys.stdout.buffer.write(b''.join(planes))" >"$work/music"
# Skewed byte frequencies: literal/length code words longer than 12 bits and position code words
# longer than 8, so the decoders walk their trees below the lookup tables; two blocks.
python3 -c "
import random, sys; random.seed(11); vals = random.sample(range(256), 60); out = bytearray()
while len(out) < 36000:
    k = 0
    while random.random() < 0.5 and k < 59: k += 1
    out.append(vals[k])
sys.stdout.buffer.write(out)" >"$work/skewed"
seeds=$root/fuzz/seeds
mkdir -p "$seeds/lzh_unpack_fuzz" "$seeds/tarnok_expand_fuzz" "$seeds/lzh_decoders_agree_fuzz" \
  "$seeds/lzh_encode_roundtrip_fuzz"
for f in abc abab empty text runs random music skewed; do
  "$tarnok" "$work/$f" "$work/$f.lzh"
  cp "$work/$f.lzh" "$root/fuzz/seeds/tarnok_expand_fuzz/$f"
  # lzh_unpack_fuzz: 3 bytes of unpacked size, then the bare stream.
  head -c 3 "$work/$f.lzh" >"$root/fuzz/seeds/lzh_unpack_fuzz/$f"
  tail -c +5 "$work/$f.lzh" >>"$root/fuzz/seeds/lzh_unpack_fuzz/$f"
  # lzh_decoders_agree_fuzz: 2 bytes of unpacked size, then the bare stream.
  head -c 2 "$work/$f.lzh" >"$seeds/lzh_decoders_agree_fuzz/$f"
  tail -c +5 "$work/$f.lzh" >>"$seeds/lzh_decoders_agree_fuzz/$f"
  # The round trip starts from the smaller inputs only.
  if [[ $(stat -c %s "$work/$f") -le 4500 ]]; then cp "$work/$f" "$seeds/lzh_encode_roundtrip_fuzz/$f"; fi
done

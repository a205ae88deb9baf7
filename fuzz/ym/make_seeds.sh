#!/usr/bin/env bash
# make_seeds.sh TARNOK: regenerates the seeds of the YM fuzz target: small YM files of every
# signature, made here, raw and in LHA archives of levels 0, 1 and 2 (-lh5- members packed by
# the given tarnok, -lh0- stored). Each seed starts with the fuzz driver's speed byte.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
tarnok=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
out="$root/fuzz/seeds/players_ym_fuzz"
mkdir -p "$out"
python3 - "$tarnok" "$work" "$out" <<'PY'
import struct, subprocess, sys
tarnok, work, out = sys.argv[1:]

def crc16(data, crc=0):
    for b in data:
        crc ^= b
        for _ in range(8):
            crc = (crc >> 1) ^ 0xA001 if crc & 1 else crc >> 1
    return crc

def lh5(data):
    open(f"{work}/in", "wb").write(data)
    subprocess.run([tarnok, f"{work}/in", f"{work}/out"], check=True, stdout=subprocess.DEVNULL)
    return open(f"{work}/out", "rb").read()[4:]  # tarnok's 4-byte size, then the stream

def archive(data, level=0, method="5"):
    packed = lh5(data) if method == "5" else data
    crc = crc16(data)
    m = f"-lh{method}-".encode()
    if level == 2:
        ext = bytes([0x00, 0, 0]) + struct.pack("<H", 0)  # the header CRC, no further extension
        h = bytearray(b"\0\0" + m + struct.pack("<IIIBBHBH", len(packed), len(data), 0, 0x20, 2,
                                                  crc, ord("U"), len(ext)) + ext)
        struct.pack_into("<H", h, 0, len(h))
        struct.pack_into("<H", h, 27, crc16(bytes(h)))
        return bytes(h) + packed + b"\0"
    name = b"SEED.YM"
    extra = b"U\0\0" if level == 1 else b""
    body = m + struct.pack("<IIIBBB", len(packed), len(data), 0, 0x20 if level else 0, level,
                           len(name)) + name + struct.pack("<H", crc) + extra
    return bytes([len(body), sum(body) & 0xFF]) + body + packed + b"\0"

def frames(n, regs, effect=None):
    fr = []
    for f in range(n):
        r = [f * 7 & 0xFF, 1, 0x40, 0, 0x80, 2, 5, 0x38, 0x0C, 0x0A, 0x10, 0x20, 0, 255][:14]
        r[13] = 255 if f % 3 else 10
        r += [0, 0][: regs - 14]
        if effect:
            effect(r, f)
        fr.append(r)
    return fr

def interleave(fr, regs):
    return bytes(fr[f][r] for r in range(regs) for f in range(len(fr)))

def ym_new(sig, fr, rate=50, clock=2000000, loop=0, drums=(), attr=1):
    head = sig + b"LeOnArD!" + struct.pack(">II", len(fr), attr)
    if sig == b"YM4!":
        head += struct.pack(">II", len(drums), loop)
    else:
        head += struct.pack(">HIHIH", len(drums), clock, rate, loop, 0)
    for d in drums:
        head += struct.pack(">I", len(d)) + d
    head += b"Seed\0Ovix\0made for fuzzing\0"
    block = interleave(fr, 16) if attr & 1 else bytes(v for f in fr for v in f)
    return head + block + b"End!"

def sid(r, f):
    r[1] |= 0x30; r[6] |= 4 << 5; r[14] = 96

def drum(r, f):
    if f % 4 == 0:
        r[3] |= 0x20; r[8] = (1 << 5) | (r[8] & 0x1F); r[9] = f // 4 % 2; r[15] = 40

def drum6(r, f):
    drum(r, f)
    r[3] |= 0x40  # YM6: type 01 (digidrum) in the code's top bits

def buzzer(r, f):
    r[3] |= 0xD0; r[8] = (4 << 5) | 0x1E; r[15] = 50

seeds = {
    "ym3_lh5": archive(b"YM3!" + interleave(frames(12, 14), 14)),
    "ym2_raw": b"YM2!" + interleave(frames(6, 14), 14),
    "ym3b_loop_level1": archive(b"YM3b" + interleave(frames(8, 14), 14) + struct.pack("<I", 3), 1),
    "ym4_lh0": archive(ym_new(b"YM4!", frames(5, 16)), 0, "0"),
    "ym5_sid_60hz": archive(ym_new(b"YM5!", frames(20, 16, sid), rate=60, clock=1000000)),
    "ym5_drums_flat": archive(ym_new(b"YM5!", frames(16, 16, drum), drums=(bytes(range(0, 256, 16)), b"\x80\xff\x00"), attr=0)),
    "ym6_buzzer_200hz_level2": archive(ym_new(b"YM6!", frames(30, 16, buzzer), rate=200), 2),
    "ym6_raw_fourbit": ym_new(b"YM6!", frames(10, 16, drum6), drums=(bytes(range(16)),), attr=5),
    "tracker": archive(b"YMT2" + bytes(40)),
}
for name, data in seeds.items():
    open(f"{out}/{name}", "wb").write(b"\0" + data)
PY

#!/usr/bin/env bash
# compare_streams.sh OLD_TARNOK NEW_TARNOK [CORPUS_DIR]: both builds compress the same files and
# must write the same bytes. Files: sizes around every place the 8 KiB window slides (random,
# text, register-major music, a single repeated byte), larger text/random/music mixes (up to
# 9 MB: searched on several threads), every file of CORPUS_DIR (default ../shared/corpus beside
# the worktree, skipped when absent) and a sample of /usr/share/doc. Prints the number of files
# compared; exit 1 on the first difference.
set -euo pipefail
old=$(realpath "$1")
new=$(realpath "$2")
corpus=${3:-$(dirname "$0")/../../../shared/corpus}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

python3 - "$work" <<'PY'
import os, random, sys
work = sys.argv[1]
rng = random.Random(11)
words = ("the chip plays a tune with three tones noise and one envelope while each frame "
         "brings fourteen register values").split()
def text(n):
    out = " ".join(rng.choice(words) for _ in range(n // 4 + 8)).encode()
    return out[:n]
def music(n):
    frames = n // 14 + 1
    regs = [[(f // (6 + r)) * (r + 3) % 97 if r % 3 else (f // 8) % 5 for f in range(frames)]
            for r in range(14)]
    return bytes(v & 255 for plane in regs for v in plane)[:n]
sizes = sorted({s + d for s in (1, 3, 256, 8192, 8448, 16384, 16640, 24576, 24832, 32768)
                for d in (-2, -1, 0, 1, 2) if s + d > 0} | {100000, 300001})
for s in sizes:
    for kind, data in (("rand", rng.randbytes(s)), ("text", text(s)), ("music", music(s)),
                       ("run", b"a" * s)):
        open(os.path.join(work, f"{kind}_{s}"), "wb").write(data)
mixed = b"".join(rng.choice((text, music, rng.randbytes))(rng.randrange(1, 20000))
                 for _ in range(200))
open(os.path.join(work, "mixed"), "wb").write(mixed)
# Large enough for the parallel search (4 MiB and more), one ending just past a batch's look-ahead.
big = b"".join(rng.choice((text, music, rng.randbytes))(rng.randrange(100000, 900000))
               for _ in range(24))
open(os.path.join(work, "big_mixed"), "wb").write(big[:9000000])
open(os.path.join(work, "big_text"), "wb").write(text(2 * 4194304 + 16641))
open(os.path.join(work, "big_music"), "wb").write(music(4194304))
PY

files=("$work"/*)
if [[ -d $corpus ]]; then
  while IFS= read -r -d '' f; do files+=("$f"); done < <(find "$corpus" -type f -print0 | sort -z)
fi
while IFS= read -r -d '' f; do files+=("$f"); done \
  < <(find /usr/share/doc -type f -size +20k -print0 2>/dev/null | sort -z | head -z -n 40)

count=0
for f in "${files[@]}"; do
  "$old" "$f" "$work/old.tk"
  "$new" "$f" "$work/new.tk"
  if ! cmp -s "$work/old.tk" "$work/new.tk"; then
    echo "streams differ: $f"
    exit 1
  fi
  count=$((count + 1))
done
echo "$count files: the same streams"

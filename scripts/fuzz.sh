#!/usr/bin/env bash
# fuzz.sh BUILD_DIR SECONDS: runs every libFuzzer target of BUILD_DIR/fuzz for SECONDS each,
# several at once, from its seeds in fuzz/seeds/<target>/. Fails on a crash, a sanitizer
# report, a hang (-timeout) or runaway memory (-rss_limit_mb).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=$(cd "$1" && pwd) seconds=$2  # absolute: each target runs in its own work folder
shopt -s nullglob
targets=("$dir"/fuzz/*)
[[ ${#targets[@]} -eq 0 ]] && { echo "fuzz: no targets"; exit 0; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
pids=() names=()
for t in "${targets[@]}"; do
  [[ -x "$t" && -f "$t" ]] || continue
  name=$(basename "$t")
  mkdir -p "$work/$name/corpus"
  [[ -d "$root/fuzz/seeds/$name" ]] && cp -r "$root/fuzz/seeds/$name/." "$work/$name/corpus/"
  (cd "$work/$name" && "$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -malloc_limit_mb=2048 -print_final_stats=1 corpus >"$work/$name.log" 2>&1) &
  pids+=($!) names+=("$name")
done
status=0
for i in "${!pids[@]}"; do
  if wait "${pids[$i]}"; then
    echo "fuzz: ${names[$i]}: $(grep -m1 'stat::number_of_executed_units' "$work/${names[$i]}.log" || echo ok)"
  else
    echo "fuzz: ${names[$i]} FAILED"; tail -n 60 "$work/${names[$i]}.log"; status=1
  fi
done
exit $status

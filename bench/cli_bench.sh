#!/usr/bin/env bash
# Whole-process figures for quorvan-convert: wall seconds and peak memory of one conversion of
# a random integer of N digits, for the benchmark's base pairs.
#   bench/cli_bench.sh [BUILD_DIR] [SIZES...]     defaults: build 100000 1000000
set -euo pipefail
build=${1:-build}
shift || true
sizes=${*:-100000 1000000}
convert="$build/quorvan-convert"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

printf '%-8s %9s %9s %9s\n' pair digits seconds "peak MB"
for pair in 62:10 10:62 2:10 10:2 7:10 10:7 62:7; do
  from=${pair%:*}
  to=${pair#*:}
  for n in $sizes; do
    python3 - "$from" "$n" >"$work/in" <<'PY'
import random, sys
base, n = int(sys.argv[1]), int(sys.argv[2])
alphabet = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"[:base]
random.seed(n + base)
print("1" + "".join(random.choice(alphabet) for _ in range(n - 1)))
PY
    /usr/bin/time -f '%e %M' -o "$work/time" "$convert" "$from" "$to" <"$work/in" >"$work/out"
    read -r seconds kilobytes <"$work/time"
    printf '%-8s %9s %9s %9.1f\n' "$from->$to" "$n" "$seconds" "$(echo "$kilobytes / 1024" | bc -l)"
  done
done

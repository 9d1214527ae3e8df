#!/usr/bin/env bash
# Whole-process figures for quorvan-convert: wall seconds, peak resident memory and that memory
# per digit, for one conversion of a random number of N digits, for the benchmark's base pairs:
# an integer, and for the pairs with base 10 on one side a fraction (0.ddd...) too.
#   bench/cli_bench.sh [BUILD_DIR] [SIZES...]     defaults: build 100000 1000000
set -euo pipefail
build=${1:-build}
shift || true
sizes=${*:-100000 1000000}
convert="$build/quorvan-convert"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

printf '%-8s %-8s %10s %9s %9s %8s\n' pair part digits seconds "peak MB" B/digit
for pair in 62:10 10:62 2:10 10:2 7:10 10:7 62:7; do
  from=${pair%:*}
  to=${pair#*:}
  parts=integer
  if [ "$from" = 10 ] || [ "$to" = 10 ]; then parts="integer fraction"; fi
  for n in $sizes; do
    for part in $parts; do
      python3 - "$from" "$n" "$part" >"$work/in" <<'PY'
import random, sys
base, n, part = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3]
alphabet = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"[:base]
random.seed(n + base)
digits = "".join(random.choices(alphabet, k=n))
sys.stdout.write(("0." + digits if part == "fraction" else "1" + digits[1:]) + "\n")
PY
      /usr/bin/time -f '%e %M' -o "$work/time" "$convert" "$from" "$to" <"$work/in" >"$work/out"
      read -r seconds kilobytes <"$work/time"
      printf '%-8s %-8s %10s %9s %9.1f %8.1f\n' "$from->$to" "$part" "$n" "$seconds" \
        "$(echo "$kilobytes / 1024" | bc -l)" "$(echo "$kilobytes * 1024 / $n" | bc -l)"
    done
  done
done

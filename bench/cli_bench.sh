#!/usr/bin/env bash
# Whole-process figures: quorvan-convert against gmp_convert (GMP doing the same text-to-text
# conversion of an integer, bench/gmp_convert.c), one random number of N digits a run, for the
# benchmark's base pairs: an integer, and for the pairs with base 10 on one side a fraction
# (0.ddd...) too, which quorvan-convert alone converts. Each input is made once; the two programs
# then run alternately, ROUNDS times each, so that a machine whose speed drifts slows both alike.
# Before the figures count, the two programs' digits for the integer must be the same.
#
# Columns (medians over the rounds): wall seconds and CPU seconds (user + system, every thread) of
# quorvan-convert, gmp_convert's wall seconds, the ratio of the two walls, quorvan-convert's peak
# resident memory (the largest of the rounds) and that memory per digit.
#
#   bench/cli_bench.sh [BUILD_DIR] [SIZES...]     defaults: build 100000 1000000
#   ROUNDS=5                                      runs of each program a row
#   PRE="taskset -c 0"                            a command in front of both (here: one core)
set -euo pipefail
here=$(dirname "$0")
build=${1:-build}
shift || true
sizes=${*:-100000 1000000}
rounds=${ROUNDS:-5}
read -r -a pre <<<"${PRE:-}"
# The interpreter itself: a version manager's python3 wrapper can take half a second a start.
python=$(python3 -c 'import sys; print(sys.executable)')
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A random number of n digits of base `from`, as an integer (first digit 1) or a fraction.
make_input() {
  "$python" - "$1" "$2" "$3" >"$work/in" <<'PY'
import random, sys
base, n, part = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3]
alphabet = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"[:base]
random.seed(n + base)
digits = "".join(random.choices(alphabet, k=n))
sys.stdout.write(("0." + digits if part == "fraction" else "1" + digits[1:]) + "\n")
PY
}

# One run of a program on the input: appends "wall cpu kilobytes" to $work/NAME.times and leaves
# its output in $work/NAME.out.
run() {
  local name=$1
  shift
  "$python" "$here/time_run.py" "$work/in" "$work/$name.out" "${pre[@]}" "$@" >>"$work/$name.times"
}

# The median of column $1 of a times file.
median() {
  cut -d' ' -f"$1" "$2" | sort -g |
    awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

echo "# $rounds runs of each program a row, medians${PRE:+; each run under: $PRE}"
printf '%-7s %-8s %9s %9s %9s %9s %6s %8s %8s\n' pair part digits seconds "cpu s" "gmp s" ratio \
  "peak MB" B/digit
for pair in 62:10 10:62 2:10 10:2 7:10 10:7 62:7; do
  from=${pair%:*}
  to=${pair#*:}
  parts=integer
  if [ "$from" = 10 ] || [ "$to" = 10 ]; then parts="integer fraction"; fi
  for n in $sizes; do
    for part in $parts; do
      make_input "$from" "$n" "$part"
      rm -f "$work"/*.times
      for ((round = 1; round <= rounds; round++)); do
        run ours "$build/quorvan-convert" "$from" "$to"
        [ "$part" = integer ] || continue
        run gmp "$build/bench/gmp_convert" "$from" "$to"
        if [ "$round" = 1 ] && ! cmp -s "$work/ours.out" "$work/gmp.out"; then
          echo "cli_bench.sh: $from->$to, $n digits: quorvan-convert and gmp_convert differ" >&2
          exit 1
        fi
      done
      seconds=$(median 1 "$work/ours.times")
      cpu=$(median 2 "$work/ours.times")
      kilobytes=$(cut -d' ' -f3 "$work/ours.times" | sort -n | tail -n 1)
      gmp=- ratio=-
      if [ "$part" = integer ]; then
        gmp_seconds=$(median 1 "$work/gmp.times")
        gmp=$(printf '%.4f' "$gmp_seconds")
        ratio=$(awk -v a="$seconds" -v b="$gmp_seconds" 'BEGIN { printf "%.2f", a / b }')
      fi
      printf '%-7s %-8s %9s %9.4f %9.4f %9s %6s %8.1f %8.1f\n' "$from->$to" "$part" "$n" \
        "$seconds" "$cpu" "$gmp" "$ratio" "$(awk -v k="$kilobytes" 'BEGIN { print k / 1024 }')" \
        "$(awk -v k="$kilobytes" -v n="$n" 'BEGIN { print k * 1024 / n }')"
    done
  done
done

#!/usr/bin/env bash
# Whole-process figures: quorvan-convert against its peers doing the same text-to-text conversion
# of an integer: gmp_convert (GMP, bench/gmp_convert.c), always, and flint_convert (FLINT,
# bench/flint_convert.c) where the build found a FLINT; optionally an earlier quorvan-convert
# (BEFORE=). One random number of N digits a run, for the benchmark's base pairs: an integer,
# and for the pairs with base 10 on one side a fraction (0.ddd...) too, which quorvan-convert
# alone converts (and BEFORE=, if given). Each input is made once; the programs then run in turn,
# ROUNDS times each, so that a machine whose speed drifts slows all alike. Before the figures
# count, every program's digits for the integer must be the same.
#
# Each timed run is the program alone, spawned by bench/time_run.py; quorvan-convert's peak
# memory comes from one more run under /usr/bin/time.
#
# Columns (medians over the rounds): wall seconds and CPU seconds (user + system, every thread)
# of quorvan-convert; with BEFORE=, the earlier program's wall seconds and the ratio of ours to
# it; the peers' wall seconds; `ratio`, ours over the faster peer; quorvan-convert's peak
# resident memory and that memory per digit.
#
#   bench/cli_bench.sh [BUILD_DIR] [SIZES...]     defaults: build 100000 1000000
#   ROUNDS=5                                      runs of each program a row
#   CPUS=1                                        the processors every run may use (here: one
#                                                 core; set on the launcher, which the programs
#                                                 inherit, so that no other program starts them)
#   PRE="nice"                                    a command in front of every program
#   PAIRS="62:10 10:2"                            base pairs (default: the seven below)
#   PARTS=integer                                 integers only (default: fractions too)
#   BEFORE=old/quorvan-convert                    an earlier build to hold this one to
#   FLINT_THREADS=2                               threads FLINT's products may use (default 1)
set -euo pipefail
here=$(dirname "$0")
build=${1:-build}
shift || true
sizes=${*:-100000 1000000}
rounds=${ROUNDS:-5}
pairs=${PAIRS:-62:10 10:62 2:10 10:2 7:10 10:7 62:7}
read -r -a pre <<<"${PRE:-}"
launcher=()
[ -n "${CPUS:-}" ] && launcher=(taskset -c "$CPUS")
before=${BEFORE:-}
flint=$build/bench/flint_convert
[ -x "$flint" ] || flint=""
export FLINT_THREADS=${FLINT_THREADS:-1}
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
# its output in $work/NAME.out. `run --peak NAME ...`: a run for the peak memory alone. The timed
# run follows one of its own that is not timed: on a virtual machine a process that takes up the
# memory that another program has just freed can pay much for it (the host takes freed memory
# back after a while), and so every timed run starts where its own program left the system.
run() {
  local peak=()
  if [ "$1" = --peak ]; then
    peak=(--peak)
    shift
  fi
  local name=$1
  shift
  "${launcher[@]}" "$python" "$here/time_run.py" "$work/in" "$work/$name.out" "${pre[@]}" "$@" \
    >/dev/null
  "${launcher[@]}" "$python" "$here/time_run.py" "${peak[@]}" "$work/in" "$work/$name.out" \
    "${pre[@]}" "$@" >>"$work/$name${peak:+.peak}.times"
}

# The median of column $1 of a times file.
median() {
  cut -d' ' -f"$1" "$2" | sort -g |
    awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

run_program() {
  case $1 in
    ours) run ours "$build/quorvan-convert" "$from" "$to" ;;
    before) run before "$before" "$from" "$to" ;;
    gmp) run gmp "$build/bench/gmp_convert" "$from" "$to" ;;
    flint) run flint "$flint" "$from" "$to" ;;
  esac
}

same_as_ours() {
  if ! cmp -s "$work/ours.out" "$work/$1.out"; then
    echo "cli_bench.sh: $from->$to, $n digits: quorvan-convert and $1 differ" >&2
    exit 1
  fi
}

flint_note=""
[ -n "$flint" ] && flint_note="; FLINT on $FLINT_THREADS thread(s)"
echo "# $rounds runs of each program a row, medians${CPUS:+; on processor(s) $CPUS}${PRE:+; each run under: $PRE}$flint_note"
printf '%-7s %-8s %9s %9s %9s' pair part digits seconds "cpu s"
[ -n "$before" ] && printf ' %9s %6s' "before s" "/ bef."
printf ' %9s' "gmp s"
[ -n "$flint" ] && printf ' %9s' "flint s"
printf ' %6s %8s %8s\n' ratio "peak MB" B/digit
for pair in $pairs; do
  from=${pair%:*}
  to=${pair#*:}
  parts=integer
  if [ "${PARTS:-all}" != integer ] && { [ "$from" = 10 ] || [ "$to" = 10 ]; }; then
    parts="integer fraction"
  fi
  for n in $sizes; do
    for part in $parts; do
      make_input "$from" "$n" "$part"
      rm -f "$work"/*.times
      programs=(ours)
      [ -n "$before" ] && programs+=(before)
      if [ "$part" = integer ]; then
        programs+=(gmp)
        [ -n "$flint" ] && programs+=(flint)
      fi
      RANDOM=$((n + from * 100 + to))  # the same orders in every run of the benchmark
      for ((round = 1; round <= rounds; round++)); do
        # The programs in a new order each round: a run pays for some of what the run before it
        # left to the system (the memory it freed, which a virtual machine may have to find
        # again), so no program may always follow the same one.
        order=("${programs[@]}")
        for ((k = ${#order[@]} - 1; k > 0; k--)); do
          j=$((RANDOM % (k + 1)))
          swap=${order[k]}
          order[k]=${order[j]}
          order[j]=$swap
        done
        for name in "${order[@]}"; do run_program "$name"; done
        if [ "$round" = 1 ]; then
          for name in "${programs[@]:1}"; do same_as_ours "$name"; done
        fi
      done
      run --peak ours "$build/quorvan-convert" "$from" "$to"
      seconds=$(median 1 "$work/ours.times")
      cpu=$(median 2 "$work/ours.times")
      kilobytes=$(cut -d' ' -f3 "$work/ours.peak.times")
      printf '%-7s %-8s %9s %9.4f %9.4f' "$from->$to" "$part" "$n" "$seconds" "$cpu"
      if [ -n "$before" ]; then
        before_seconds=$(median 1 "$work/before.times")
        printf ' %9.4f %6.2f' "$before_seconds" \
          "$(awk -v a="$seconds" -v b="$before_seconds" 'BEGIN { print a / b }')"
      fi
      peer=-
      if [ "$part" = integer ]; then
        gmp_seconds=$(median 1 "$work/gmp.times")
        printf ' %9.4f' "$gmp_seconds"
        peer=$gmp_seconds
      else
        printf ' %9s' -
      fi
      if [ -n "$flint" ]; then
        if [ "$part" = integer ]; then
          flint_seconds=$(median 1 "$work/flint.times")
          printf ' %9.4f' "$flint_seconds"
          peer=$(awk -v a="$peer" -v b="$flint_seconds" 'BEGIN { print (a < b) ? a : b }')
        else
          printf ' %9s' -
        fi
      fi
      ratio=-
      [ "$peer" = - ] || ratio=$(awk -v a="$seconds" -v b="$peer" 'BEGIN { printf "%.2f", a / b }')
      printf ' %6s %8.1f %8.1f\n' "$ratio" "$(awk -v k="$kilobytes" 'BEGIN { print k / 1024 }')" \
        "$(awk -v k="$kilobytes" -v n="$n" 'BEGIN { print k * 1024 / n }')"
    done
  done
done

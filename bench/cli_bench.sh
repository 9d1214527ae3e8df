#!/usr/bin/env bash
# Whole-process figures: quorvan-convert against its peers doing the same text-to-text conversion
# of an integer: gmp_convert (GMP, bench/gmp_convert.c), always, and flint_convert (FLINT,
# bench/flint_convert.c) where the build found a FLINT; optionally an earlier quorvan-convert
# (BEFORE=). One random number of N digits a run, for the benchmark's base pairs: an integer,
# and for the pairs with base 10 on one side a fraction (0.ddd...) too, which quorvan-convert
# alone converts (and BEFORE=, if given). Before the figures count, every program's digits for
# the integer must be the same.
#
# Every run is timed as a user meets it, none follows an untimed run of its own program:
# - alternating: ROUNDS rounds of one run of each program, in a new order each round (a run
#   pays for some of what the run before it left to the system, such as memory a virtual
#   machine has to find again, so no program may always follow the same one);
# - cold: COLD_ROUNDS rounds of one run of each program after IDLE seconds with nothing running,
#   as a single conversion meets the system.
# Each timed run is the program alone, spawned by bench/time_run.py; quorvan-convert's peak
# memory comes from one more run under /usr/bin/time.
#
# Columns (medians over the rounds): quorvan-convert's wall seconds alternating and cold, and its
# CPU seconds (user + system, every thread) alternating; with BEFORE=, the earlier program's wall
# seconds alternating and cold and the ratios of ours to it; the peers' wall seconds alternating
# and cold; `ratio` and `cold r.`, ours over the faster peer in either column; quorvan-convert's
# peak resident memory and that memory per digit.
#
#   bench/cli_bench.sh [BUILD_DIR] [SIZES...]     defaults: build 100000 1000000
#   ROUNDS=5                                      alternating runs of each program a row
#   COLD_ROUNDS=3, IDLE=3                         cold runs of each program a row, and the idle
#                                                 seconds before each (COLD_ROUNDS=0: none)
#   CPUS=8-15                                     the processors every run may use (a taskset
#                                                 list: "1", "0,2", "4-11"; set on the launcher,
#                                                 which the programs inherit; quorvan-convert
#                                                 takes a thread for each)
#   PRE="nice"                                    a command in front of every program
#   PAIRS="62:10 10:2"                            base pairs (default: the seven below)
#   PARTS=integer                                 integers only (default: fractions too)
#   BEFORE=old/quorvan-convert                    an earlier build to hold this one to
#   FLINT_THREADS=2                               threads FLINT's products may use (default: one
#                                                 for each processor of CPUS, or of the machine)
set -euo pipefail
here=$(dirname "$0")
build=${1:-build}
shift || true
sizes=${*:-100000 1000000}
rounds=${ROUNDS:-5}
cold_rounds=${COLD_ROUNDS:-3}
idle=${IDLE:-3}
pairs=${PAIRS:-62:10 10:62 2:10 10:2 7:10 10:7 62:7}
read -r -a pre <<<"${PRE:-}"
launcher=()
[ -n "${CPUS:-}" ] && launcher=(taskset -c "$CPUS")
before=${BEFORE:-}
flint=$build/bench/flint_convert
[ -x "$flint" ] || flint=""
# The processors the runs may use, counted as the programs see them.
processors=$("${launcher[@]}" nproc)
export FLINT_THREADS=${FLINT_THREADS:-$processors}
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

# One timed run of a program on the input: appends "wall cpu kilobytes" to $work/NAME.times (with
# --cold after an idle pause, to $work/NAME.cold.times) and leaves its output in $work/NAME.out.
# `run --peak NAME ...`: a run for the peak memory alone.
run() {
  local peak=() suffix=""
  case $1 in
    --peak)
      peak=(--peak)
      suffix=.peak
      shift
      ;;
    --cold)
      suffix=.cold
      sleep "$idle"
      shift
      ;;
  esac
  local name=$1
  shift
  "${launcher[@]}" "$python" "$here/time_run.py" "${peak[@]}" "$work/in" "$work/$name.out" \
    "${pre[@]}" "$@" >>"$work/$name$suffix.times"
}

# The median of column $1 of a times file.
median() {
  cut -d' ' -f"$1" "$2" | sort -g |
    awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# run_program [--cold] NAME
run_program() {
  local cold=()
  if [ "$1" = --cold ]; then
    cold=(--cold)
    shift
  fi
  case $1 in
    ours) run "${cold[@]}" ours "$build/quorvan-convert" "$from" "$to" ;;
    before) run "${cold[@]}" before "$before" "$from" "$to" ;;
    gmp) run "${cold[@]}" gmp "$build/bench/gmp_convert" "$from" "$to" ;;
    flint) run "${cold[@]}" flint "$flint" "$from" "$to" ;;
  esac
}

# The programs of the row in a new order, into `order`.
shuffle() {
  order=("${programs[@]}")
  local k j swap
  for ((k = ${#order[@]} - 1; k > 0; k--)); do
    j=$((RANDOM % (k + 1)))
    swap=${order[k]}
    order[k]=${order[j]}
    order[j]=$swap
  done
}

# The median of column 1 of NAME's times, alternating and cold ("-" for none), as "alt cold".
medians() {
  local cold=-
  [ -s "$work/$1.cold.times" ] && cold=$(median 1 "$work/$1.cold.times")
  echo "$(median 1 "$work/$1.times") $cold"
}

# a / b with two decimals, or "-".
quotient() {
  awk -v a="$1" -v b="$2" 'BEGIN { if (a == "-" || b == "-") print "-"; else printf "%.2f", a / b }'
}

# The smaller of two figures, either of which may be "-".
smaller() {
  awk -v a="$1" -v b="$2" 'BEGIN { if (a == "-") print b; else if (b == "-" || a < b) print a; else print b }'
}

# A figure in seconds with four decimals, or "-".
seconds() {
  awk -v a="$1" 'BEGIN { if (a == "-") printf "%9s", "-"; else printf "%9.4f", a }'
}

same_as_ours() {
  if ! cmp -s "$work/ours.out" "$work/$1.out"; then
    echo "cli_bench.sh: $from->$to, $n digits: quorvan-convert and $1 differ" >&2
    exit 1
  fi
}

flint_note=""
[ -n "$flint" ] && flint_note="; FLINT on $FLINT_THREADS thread(s)"
cold_note=""
[ "$cold_rounds" -gt 0 ] && cold_note="; cold: $cold_rounds runs a program after ${idle} s idle"
echo "# $rounds alternating runs of each program a row$cold_note; medians${CPUS:+; on processor(s) $CPUS ($processors)}${PRE:+; each run under: $PRE}$flint_note"
printf '%-7s %-8s %9s %9s %9s %9s' pair part digits seconds "cold s" "cpu s"
[ -n "$before" ] && printf ' %9s %9s %6s %6s' "before s" "bef. cold" "/ bef." "cold"
printf ' %9s %9s' "gmp s" "gmp cold"
[ -n "$flint" ] && printf ' %9s %9s' "flint s" "fl. cold"
printf ' %6s %7s %8s %8s\n' ratio "cold r." "peak MB" B/digit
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
        shuffle
        for name in "${order[@]}"; do run_program "$name"; done
        if [ "$round" = 1 ]; then
          for name in "${programs[@]:1}"; do same_as_ours "$name"; done
        fi
      done
      for ((round = 1; round <= cold_rounds; round++)); do
        shuffle
        for name in "${order[@]}"; do run_program --cold "$name"; done
      done
      run --peak ours "$build/quorvan-convert" "$from" "$to"
      read -r ours_alt ours_cold <<<"$(medians ours)"
      cpu=$(median 2 "$work/ours.times")
      kilobytes=$(cut -d' ' -f3 "$work/ours.peak.times")
      printf '%-7s %-8s %9s %s %s %9.4f' "$from->$to" "$part" "$n" "$(seconds "$ours_alt")" \
        "$(seconds "$ours_cold")" "$cpu"
      if [ -n "$before" ]; then
        read -r before_alt before_cold <<<"$(medians before)"
        printf ' %s %s %6s %6s' "$(seconds "$before_alt")" "$(seconds "$before_cold")" \
          "$(quotient "$ours_alt" "$before_alt")" "$(quotient "$ours_cold" "$before_cold")"
      fi
      peer_alt=-
      peer_cold=-
      if [ "$part" = integer ]; then
        read -r peer_alt peer_cold <<<"$(medians gmp)"
        printf ' %s %s' "$(seconds "$peer_alt")" "$(seconds "$peer_cold")"
      else
        printf ' %9s %9s' - -
      fi
      if [ -n "$flint" ]; then
        if [ "$part" = integer ]; then
          read -r flint_alt flint_cold <<<"$(medians flint)"
          printf ' %s %s' "$(seconds "$flint_alt")" "$(seconds "$flint_cold")"
          peer_alt=$(smaller "$peer_alt" "$flint_alt")
          peer_cold=$(smaller "$peer_cold" "$flint_cold")
        else
          printf ' %9s %9s' - -
        fi
      fi
      printf ' %6s %7s %8.1f %8.1f\n' "$(quotient "$ours_alt" "$peer_alt")" \
        "$(quotient "$ours_cold" "$peer_cold")" \
        "$(awk -v k="$kilobytes" 'BEGIN { print k / 1024 }')" \
        "$(awk -v k="$kilobytes" -v n="$n" 'BEGIN { print k * 1024 / n }')"
    done
  done
done

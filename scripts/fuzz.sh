#!/usr/bin/env bash
# Runs the fuzz targets (tests/fuzz/): builds them with clang into build-fuzz/, then runs each for
# a given time or count of runs on N workers over its working corpus build-fuzz/corpus/<target>/,
# which starts from the committed seeds tests/fuzz/seeds/<target>/ and is kept from one run to the
# next. Prints each target's runs (inputs executed, over all its workers), the corpus's size and
# the edges it covers, and its findings: the inputs that failed, in build-fuzz/findings/<target>/.
#   scripts/fuzz.sh [-seconds S] [-runs R] [-workers N] [-coverage] [target ...]
#     -seconds S   time of each target (default 60, or none with -runs)
#     -runs R      runs of each target, shared out over its workers
#     -workers N   processes that fuzz each target at once (libFuzzer's -jobs and -workers;
#                  default 1)
#     -coverage    then the lines of the sources that the corpus runs (llvm-cov, in a build of
#                  its own: build-fuzz-coverage/)
#     target       convert_fuzz, session_fuzz, field_fuzz (default: all three)
# Exit status 1 when a target found anything, 2 on a usage error.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

all_targets=(convert_fuzz session_fuzz field_fuzz)
# The longest input of each target: a number text and its bases; a sequence of actions.
declare -A max_len=([convert_fuzz]=512 [session_fuzz]=1024 [field_fuzz]=1024)
# The sources each target is there for, for -coverage.
declare -A sources=([convert_fuzz]="engine input grouping" [session_fuzz]="session"
                    [field_fuzz]="field")

seconds=
runs=
workers=1
coverage=0
targets=()
usage() {
  sed -n '7,15s/^# \{0,1\}//p' "$0" >&2
  exit 2
}
while [ $# -gt 0 ]; do
  case "$1" in
    -seconds) [ $# -ge 2 ] || usage; seconds=$2; shift 2 ;;
    -runs) [ $# -ge 2 ] || usage; runs=$2; shift 2 ;;
    -workers) [ $# -ge 2 ] || usage; workers=$2; shift 2 ;;
    -coverage) coverage=1; shift ;;
    -*) usage ;;
    *) [ -n "${max_len[$1]:-}" ] || usage; targets+=("$1"); shift ;;
  esac
done
[ -n "$seconds$runs" ] || seconds=60
[[ "${seconds:-1}" =~ ^[1-9][0-9]*$ && "${runs:-1}" =~ ^[1-9][0-9]*$ ]] || usage
[[ "$workers" =~ ^[1-9][0-9]*$ ]] || usage
# libFuzzer counts each worker's runs: each takes its share, rounded up.
limits=(-max_total_time="${seconds:-0}")
[ -z "$runs" ] || limits+=(-runs=$(((runs + workers - 1) / workers)))
[ ${#targets[@]} -gt 0 ] || targets=("${all_targets[@]}")

scripts/install-deps.sh fuzz
CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQUORVAN_FUZZ=ON -DBUILD_TESTING=OFF >/dev/null
cmake --build build-fuzz -j "$(nproc)" --target "${targets[@]}"

# The runs of one target's workers: each writes its count when it ends, a failure included.
count_runs() {
  local total=0 n
  for log in "$1"/fuzz-*.log; do
    n=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
    total=$((total + ${n:-0}))
  done
  echo "$total"
}

found=0
for target in "${targets[@]}"; do
  corpus=build-fuzz/corpus/$target
  findings=build-fuzz/findings/$target
  logs=build-fuzz/logs/$target
  mkdir -p "$corpus" "$findings" "$logs"
  rm -f "$findings"/* "$logs"/*
  echo "== $target:${seconds:+ $seconds s}${runs:+ $runs runs} on $workers worker(s)"
  start=$(date +%s)
  # The workers write their logs into the folder they run in, fuzz-<worker>.log.
  (cd "$logs" && "$root/build-fuzz/$target" -jobs="$workers" -workers="$workers" \
    "${limits[@]}" -max_len="${max_len[$target]}" -timeout=60 -print_final_stats=1 \
    -artifact_prefix="$root/$findings/" "$root/$corpus" "$root/tests/fuzz/seeds/$target" \
    >/dev/null 2>&1) || true
  elapsed=$(($(date +%s) - start))
  done_runs=$(count_runs "$logs")
  # What the corpus covers, from one pass over it.
  covered=$(build-fuzz/"$target" -runs=0 -max_len="${max_len[$target]}" "$corpus" 2>&1 |
    sed -n 's/.*INITED cov: \([0-9]*\).*/\1/p' | tail -n 1)
  inputs=$(find "$corpus" -type f | wc -l)
  bytes=$(du -sb "$corpus" | cut -f 1)
  failed=$(find "$findings" -type f \( -name 'crash-*' -o -name 'leak-*' -o -name 'timeout-*' \
    -o -name 'oom-*' \) | wc -l)
  echo "$target: $done_runs runs in $elapsed s on $workers worker(s); corpus $inputs inputs" \
    "($bytes bytes), ${covered:-?} edges covered; $failed finding(s)"
  if [ "$failed" -gt 0 ]; then
    found=1
    # What each failing worker said: the target's own words, or the sanitizer's.
    grep -h -B 2 -A 8 -E '^(after action|step [0-9]+|==[0-9]+== ?ERROR)' "$logs"/fuzz-*.log |
      head -n 40
    echo "the inputs: $findings/ (run one with build-fuzz/$target <input>)"
  fi
done

if [ "$coverage" -eq 1 ]; then
  command -v llvm-cov >/dev/null || { echo "fuzz: -coverage needs llvm-cov (Debian's llvm)"; exit 2; }
  flags="-fprofile-instr-generate -fcoverage-mapping"
  CXX=clang++ cmake -S . -B build-fuzz-coverage -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DQUORVAN_FUZZ=ON -DBUILD_TESTING=OFF -DCMAKE_CXX_FLAGS="$flags" \
    -DCMAKE_EXE_LINKER_FLAGS="$flags" >/dev/null
  cmake --build build-fuzz-coverage -j "$(nproc)" --target "${targets[@]}"
  for target in "${targets[@]}"; do
    profile=build-fuzz-coverage/$target
    rm -f "$profile".profraw
    LLVM_PROFILE_FILE="$profile.profraw" build-fuzz-coverage/"$target" -runs=0 \
      -max_len="${max_len[$target]}" build-fuzz/corpus/"$target" >/dev/null 2>&1
    llvm-profdata merge -o "$profile.profdata" "$profile.profraw"
    echo "== $target: the lines its corpus runs"
    # shellcheck disable=SC2086  # the sources are several paths
    llvm-cov report build-fuzz-coverage/"$target" -instr-profile="$profile.profdata" \
      ${sources[$target]}
  done
fi
exit "$found"

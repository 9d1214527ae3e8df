#!/usr/bin/env bash
# The web page's module against the native engine, both on one thread: bench/module_bench built
# natively and for WebAssembly (run under node), the same conversions in each, ROUNDS times each
# in turn; per pair and size the medians of their seconds and the ratio WebAssembly / native.
# The native program runs twice a round: on the widest lanes the processor has, and on the
# 128-bit lanes that WebAssembly has (QUORVAN_LANES=128), the second ratio to that one. All
# builds must give the same digits (the checksums).
#   bench/module_bench.sh [NATIVE_BUILD [WASM_BUILD]]     defaults: build build-wasm
#   ROUNDS=3 DIGITS=100000,1000000 PAIRS=10:16,16:10,10:2,2:10,62:7,7:62
set -euo pipefail
native=${1:-build}/bench/module_bench
wasm=${2:-build-wasm}/bench/module_bench.js
rounds=${ROUNDS:-3}
arguments=(--digits "${DIGITS:-100000,1000000}" --pairs "${PAIRS:-10:16,16:10,10:2,2:10,62:7,7:62}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for ((round = 1; round <= rounds; round++)); do
  QUORVAN_THREADS=1 "$native" "${arguments[@]}" | grep -v '^#' | tail -n +2 >"$work/native.$round"
  QUORVAN_THREADS=1 QUORVAN_LANES=128 "$native" "${arguments[@]}" | grep -v '^#' | tail -n +2 \
    >"$work/native128.$round"
  node "$wasm" "${arguments[@]}" | grep -v '^#' | tail -n +2 >"$work/wasm.$round"
done
echo "# module_bench, medians of $rounds rounds, one thread; native: $("$native" --digits 1 --pairs 10:2 | head -n 1 | cut -c3-)"
printf '%-7s %9s %12s %12s %12s %8s %8s\n' pair digits "native s" "native128 s" "wasm s" \
  "ratio" "/ 128"
python3 - "$work" "$rounds" <<'PY'
import statistics, sys
work, rounds = sys.argv[1], int(sys.argv[2])
def table(kind):
    rows = {}
    for r in range(1, rounds + 1):
        for line in open(f"{work}/{kind}.{r}"):
            pair, digits, seconds, checksum = line.split()
            rows.setdefault((pair, digits), []).append((float(seconds), checksum))
    return rows
native, native128, wasm = table("native"), table("native128"), table("wasm")
for key, values in native.items():
    n = statistics.median(v for v, _ in values)
    n128 = statistics.median(v for v, _ in native128[key])
    w = statistics.median(v for v, _ in wasm[key])
    if len({c for _, c in values + native128[key] + wasm[key]}) != 1:
        sys.exit(f"module_bench.sh: {key[0]}, {key[1]} digits: the builds' digits differ")
    print(f"{key[0]:<7} {key[1]:>9} {n:12.3e} {n128:12.3e} {w:12.3e} {w / n:8.2f} {w / n128:8.2f}")
PY

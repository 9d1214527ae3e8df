#!/usr/bin/env bash
# Runs the window benchmark (bench_window.exe, built by scripts/test.sh in build-win-test) under
# Wine on a virtual display of its own, and prints the peak memory of the whole Wine process too.
#   bench/window_bench.sh [BUILD_DIR] [DIGITS]      defaults: build-win-test 1000000
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-win-test}
digits=${2:-1000000}
[ -f "$build/bench/bench_window.exe" ] || cmake --build "$build" --target bench_window >/dev/null
source scripts/wine-env.sh
quorvan_wine_prefix "$PWD/$build/wineprefix" unmanaged
"$WINESERVER" -p  # started here, so that the measure below is the program's process alone
"$WINE64" wineboot >/dev/null 2>&1
LC_ALL=zh_CN.UTF-8 xvfb-run -a -s "-screen 0 1280x1024x24" \
  /usr/bin/time -f "whole Wine process: peak resident %M KB, %e s wall" \
  "$WINE64" "$build/bench/bench_window.exe" "$digits"
"$WINESERVER" -k || true

#!/usr/bin/env bash
# Runs every test: the native tests in a release build, the WebAssembly build's tests under node
# (against the release build), the web page in Chromium, the native tests again under
# AddressSanitizer and UndefinedBehaviorSanitizer, the engine's tests of its threads under
# ThreadSanitizer, the Windows program's tests under Wine and Xvfb, then each fuzz target for a
# bounded time (scripts/fuzz.sh).
#   FUZZ_SECONDS=20 (default) sets each target's fuzzing time; 0 skips it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh test

jobs=$(nproc)
fuzz_seconds=${FUZZ_SECONDS:-20}

echo "== Release build"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=ON >/dev/null
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs" --label-exclude huge

echo "== WebAssembly (32-bit) build under node"
# The engine as the web edition runs it, with 32-bit sizes on one thread: its tests under node,
# and its quorvan-convert held to the release build's one above, byte for byte. emcc's tools
# need Debian's acorn (NODE_PATH).
NODE_PATH=/usr/share/nodejs emcmake cmake -S . -B build-wasm -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DBUILD_TESTING=ON -DQUORVAN_NATIVE_CONVERT="$PWD/build/quorvan-convert" >/dev/null
NODE_PATH=/usr/share/nodejs cmake --build build-wasm -j "$jobs"
ctest --test-dir build-wasm --output-on-failure -j "$jobs"

echo "== The web page in Chromium"
# The site that the WebAssembly build made, served by Python's http.server and driven with
# puppeteer-core (npm, pinned by tests/web/package-lock.json) in Debian's Chromium.
npm ci --prefix tests/web --no-audit --no-fund >/dev/null
QUORVAN_SITE="$PWD/build-wasm/site" QUORVAN_CONVERT="$PWD/build/quorvan-convert" \
  node --test tests/web/page_test.js

echo "== AddressSanitizer + UndefinedBehaviorSanitizer build"
cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORVAN_SANITIZE=ON >/dev/null
cmake --build build-sanitize -j "$jobs"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-sanitize --output-on-failure -j "$jobs" --label-exclude huge

echo "== ThreadSanitizer build: the engine's threads"
# The pool, the transforms and the conversions on 3 and 16 threads (tests/CMakeLists.txt).
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORVAN_THREAD_SANITIZE=ON \
  >/dev/null
cmake --build build-tsan -j "$jobs" --target engine_tests
TSAN_OPTIONS=halt_on_error=1 ctest --test-dir build-tsan --output-on-failure -j "$jobs" \
  -R '^engine-threads-(3|16)$'

echo "== Windows program (mingw-w64) under Wine and Xvfb"
# The window's long-number test reads GMP's digits, written by the native build's gmp_reference.
cmake -S . -B build-win-test -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake \
  -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=ON \
  -DQUORVAN_GMP_REFERENCE_TOOL="$PWD/build/tests/gmp_reference" >/dev/null
cmake --build build-win-test -j "$jobs"
source scripts/wine-env.sh
# Wine draws the frames itself: there is no window manager on the test display.
quorvan_wine_prefix "$PWD/build-win-test/wineprefix" unmanaged
"$WINESERVER" -k 2>/dev/null || true  # a server that an earlier, failed run left
"$WINESERVER" -p  # one server for every test, not one start per test
"$WINE64" wineboot >/dev/null 2>&1
window_status=0
xvfb-run -a -s "-screen 0 1280x1024x24" ctest --test-dir build-win-test --output-on-failure \
  -j "$jobs" || window_status=$?
"$WINESERVER" -k || true
[ "$window_status" -eq 0 ] || exit "$window_status"
for picture in build-win-test/pictures/*.bmp; do convert "$picture" "${picture%.bmp}.png"; done
echo "pictures of the windows: build-win-test/pictures/*.png"

if [ "$fuzz_seconds" -gt 0 ]; then
  echo "== Fuzzing, ${fuzz_seconds} s each target"
  # Two workers a target: twice the runs in the same time. A finding fails the step.
  scripts/fuzz.sh -seconds "$fuzz_seconds" -workers 2
fi

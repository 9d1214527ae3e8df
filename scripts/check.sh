#!/usr/bin/env bash
# The quick loop while working, in a few minutes: the C++ and the JavaScript against their
# formatters (scripts/format.sh --check), the memory peaks' page against its data file, and a
# native build with the engine's and the session's tests. Every part runs; the status says
# whether all passed. scripts/test.sh runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh check
jobs=${JOBS:-$(nproc)}
failed=()

echo "== Formatting"
scripts/format.sh --check || failed+=("formatting")

echo "== docs/memory-peaks.md from tests/data/memory_peaks.tsv"
if ! python3 bench/memory_peaks.py --doc tests/data/memory_peaks.tsv | cmp -s - docs/memory-peaks.md; then
  echo "docs/memory-peaks.md differs: bench/memory_peaks.py --doc tests/data/memory_peaks.tsv > docs/memory-peaks.md" >&2
  failed+=("docs/memory-peaks.md")
fi

echo "== Native build: the engine's and the session's tests"
# The tree and settings of scripts/test.sh's release build, which then goes on from it.
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=ON >/dev/null
if cmake --build build -j "$jobs" --target engine_tests session_tests; then
  ctest --test-dir build --output-on-failure -j "$jobs" -R '^(engine|session)$' || failed+=("tests")
else
  failed+=("build")
fi

if [ ${#failed[@]} -gt 0 ]; then
  echo "check: failed: ${failed[*]}" >&2
  exit 1
fi
echo "check: formatting, docs and the engine's and the session's tests pass"

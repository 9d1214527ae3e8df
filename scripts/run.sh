#!/usr/bin/env bash
# Builds quorvan-convert and converts an example; any arguments go to quorvan-convert instead.
#   scripts/run.sh                  converts 255.75 from base 10 to bases 16 and 2
#   scripts/run.sh 16 8 FF          prints 377
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh build
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build build --target quorvan-convert >/dev/null

if [ $# -gt 0 ]; then
  exec build/quorvan-convert "$@"
fi
echo "$ quorvan-convert 10 16 255.75"
build/quorvan-convert 10 16 255.75
echo "$ quorvan-convert --group 10 2 255.75"
build/quorvan-convert --group 10 2 255.75

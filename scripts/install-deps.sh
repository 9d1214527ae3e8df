#!/usr/bin/env bash
# Installs the Debian packages that the build and the tests need, when any is missing.
#   scripts/install-deps.sh build   compiler and CMake only
#   scripts/install-deps.sh test    also doctest, GMP, Python and clang's fuzzer runtime
set -euo pipefail

packages=(g++ cmake ninja-build)
if [ "${1:-build}" = test ]; then
  packages+=(doctest-dev libgmp-dev python3 clang libclang-rt-dev)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null

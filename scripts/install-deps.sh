#!/usr/bin/env bash
# Installs the Debian packages that the build and the tests need, when any is missing.
#   scripts/install-deps.sh build   compiler and CMake only
#   scripts/install-deps.sh window  the Windows cross compiler, Wine, Xvfb and a CJK font
#   scripts/install-deps.sh test    all of the above, and doctest, GMP, Python, clang's fuzzer
#                                   runtime, ImageMagick (window screenshots) and GNU time
#                                   (the benchmarks' peak memory)
set -euo pipefail

packages=(g++ cmake ninja-build)
window=(g++-mingw-w64-x86-64 binutils-mingw-w64-x86-64 wine64 xvfb xauth fonts-noto-cjk fonts-wine)
case "${1:-build}" in
  window) packages+=("${window[@]}") ;;
  test) packages+=("${window[@]}" doctest-dev libgmp-dev python3 clang libclang-rt-dev imagemagick time) ;;
esac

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

#!/usr/bin/env bash
# Installs the Debian packages that the build and the tests need, when any is missing.
#   scripts/install-deps.sh build   compiler and CMake only
#   scripts/install-deps.sh window  the Windows cross compiler, Wine, Xvfb and a CJK font
#   scripts/install-deps.sh web     Emscripten (WebAssembly) and Python (the static server)
#   scripts/install-deps.sh check   clang-format 14 and npm (the formatters), doctest, GMP and
#                                   Python (the native tests)
#   scripts/install-deps.sh fuzz    clang, its fuzzer runtime and LLVM's coverage tools
#   scripts/install-deps.sh test    window, web and fuzz, and doctest, GMP, ImageMagick (window
#                                   screenshots), GNU time (the benchmarks' peak memory) and
#                                   Chromium (the web page's tests)
set -euo pipefail

packages=(g++ cmake ninja-build)
window=(g++-mingw-w64-x86-64 binutils-mingw-w64-x86-64 wine64 xvfb xauth fonts-noto-cjk fonts-wine)
web=(emscripten python3)
native_tests=(doctest-dev libgmp-dev python3)
fuzz=(clang libclang-rt-dev llvm)
case "${1:-build}" in
  window) packages+=("${window[@]}") ;;
  web) packages+=("${web[@]}") ;;
  check) packages+=(clang-format-14 "${native_tests[@]}") ;;
  fuzz) packages+=("${fuzz[@]}") ;;
  test) packages+=("${window[@]}" "${web[@]}" "${native_tests[@]}" "${fuzz[@]}" chromium imagemagick time) ;;
esac

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'ok installed' || missing+=("$p")
done
# The web page's test driver and the JavaScript formatter come from npm: a Node.js without an npm
# of its own gets Debian's.
case "${1:-}" in
  test | check) command -v npm >/dev/null || missing+=(npm) ;;
esac
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null

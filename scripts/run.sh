#!/usr/bin/env bash
# Builds quorvan.exe and starts it: under Wine on Linux, in a Wine prefix of its own that is set
# up once with the fonts that the Chinese interface needs. With arguments it runs the
# command-line converter instead, and with "web" it builds the web edition and serves it.
#   scripts/run.sh                  the window
#   scripts/run.sh 16 8 FF          prints 377 (quorvan-convert FROM TO NUMBER...)
#   scripts/run.sh web              builds build-web/site and serves it on http://localhost:8080/
#                                   (PORT=8000 for another port; HOST=0.0.0.0 to let other
#                                   machines, a phone for one, reach it)
set -euo pipefail
cd "$(dirname "$0")/.."

if [ "${1:-}" = "web" ]; then
  scripts/install-deps.sh web
  # emcc runs Node tools that need Debian's own Node modules.
  export NODE_PATH=/usr/share/nodejs
  emcmake cmake -S . -B build-web -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
    2> >(grep -v '^configure:' >&2) >/dev/null
  cmake --build build-web --target site >/dev/null
  port=${PORT:-8080}
  echo "Quorvan on the web: http://localhost:${port}/ (static files in build-web/site; Ctrl+C stops)"
  exec python3 -m http.server "$port" --bind "${HOST:-127.0.0.1}" --directory build-web/site
fi

if [ $# -gt 0 ]; then
  scripts/install-deps.sh build
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
  cmake --build build --target quorvan-convert >/dev/null
  exec build/quorvan-convert "$@"
fi

scripts/install-deps.sh window
cmake -S . -B build-win -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake \
  -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build build-win --target quorvan >/dev/null
echo "Built build-win/quorvan.exe (copy it to Windows and run it; nothing to install)."

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  cat >&2 <<'MESSAGE'
quorvan.exe is a window program and there is no display here (DISPLAY is not set).
  - On a desktop, run scripts/run.sh from a terminal of that desktop.
  - Without one, run it on a virtual display: xvfb-run -a scripts/run.sh
  - Or convert on the command line: scripts/run.sh 10 16 255.75
MESSAGE
  exit 1
fi

source scripts/wine-env.sh
quorvan_wine_prefix "$PWD/build-win/wineprefix"
quorvan_wine build-win/quorvan.exe

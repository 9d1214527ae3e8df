#!/usr/bin/env bash
# Formats every C++ source with clang-format 14 (.clang-format) and every JavaScript file with
# prettier (.prettierrc.json; its version pinned by package-lock.json). With --check, changes
# nothing and fails when a file is not formatted, naming it (scripts/check.sh runs that).
#   scripts/format.sh [--check]
set -euo pipefail
cd "$(dirname "$0")/.."
check=false
case "${1:-}" in
  --check) check=true ;;
  "") ;;
  *) echo "usage: scripts/format.sh [--check]" >&2; exit 2 ;;
esac
scripts/install-deps.sh check

# The files of the tree, tracked or new, less what .gitignore leaves out (build trees,
# node_modules) and what has been deleted.
sources() {
  git ls-files --cached --others --exclude-standard -- "$@" | while read -r file; do
    if [ -f "$file" ]; then echo "$file"; fi
  done
}
mapfile -t cxx < <(sources '*.cpp' '*.h' '*.c')
mapfile -t js < <(sources '*.js')
npm ci --no-audit --no-fund >/dev/null

status=0
if $check; then
  clang-format-14 --dry-run -Werror "${cxx[@]}" || status=1
  node_modules/.bin/prettier --check --log-level warn "${js[@]}" || status=1
  [ "$status" -eq 0 ] || echo "Not formatted (see above): scripts/format.sh formats them." >&2
else
  clang-format-14 -i "${cxx[@]}"
  node_modules/.bin/prettier --write --log-level warn "${js[@]}"
fi
exit "$status"

#!/bin/sh
# Runs a command in a mount namespace of its own in which /proc/meminfo is FILE: Wine's processes
# read the system's memory there (GlobalMemoryStatusEx), so the command sees what FILE says, and
# may rewrite FILE meanwhile. Needs root; where it cannot make the namespace, it says so and
# exits 77, which ctest counts as skipped.
#   with_meminfo.sh FILE COMMAND...
set -u
file=$1
shift
[ -f "$file" ] || : >"$file"
if ! unshare --mount true 2>/dev/null; then
  echo "with_meminfo.sh: cannot make a mount namespace (not root?): skipped"
  exit 77
fi
exec unshare --mount --propagation private \
  sh -c 'mount --bind "$0" /proc/meminfo && exec "$@"' "$file" "$@"

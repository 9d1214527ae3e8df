#!/bin/sh
# Runs a command with a small file system of its own mounted at DIR (a 1 MB tmpfs), which the
# command may fill, and unmounts it afterwards. Wine's server opens the files, so the file
# system is mounted where every process sees it. Needs root; where it cannot mount, it says so
# and exits 77, which ctest counts as skipped.
#   on_small_disk.sh DIR COMMAND...
set -u
dir=$1
shift
mkdir -p "$dir"
if ! mount -t tmpfs -o size=1m,mode=0777 quorvan-small-disk "$dir"; then
  echo "on_small_disk.sh: cannot mount a file system at $dir (not root?): skipped"
  exit 77
fi
trap 'umount "$dir"' EXIT
trap 'exit 143' INT TERM
"$@"

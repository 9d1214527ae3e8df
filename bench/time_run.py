"""Runs one command with its standard input and output on files and prints its wall seconds, CPU
seconds (user + system, every thread) and peak resident kilobytes, on one line:

    python3 bench/time_run.py IN OUT COMMAND [ARG...]

The CPU time comes from wait4 on that child alone, so earlier children do not count; the wall
time spans the spawn and the wait only (not this interpreter's start). The peak comes from
/usr/bin/time, which starts the command: a process started from this interpreter would count the
interpreter's own resident memory (some 13 MB) in its peak."""
import os
import sys
import tempfile
import time


def main():
    if len(sys.argv) < 4:
        sys.exit("usage: time_run.py IN OUT COMMAND [ARG...]")
    source, target, command = sys.argv[1], sys.argv[2], sys.argv[3:]
    peak = tempfile.NamedTemporaryFile(mode="r", prefix="time_run.")
    command = ["/usr/bin/time", "-f", "%M", "-o", peak.name] + command
    with open(source, "rb") as stdin, open(target, "wb") as stdout, peak:
        redirect = [
            (os.POSIX_SPAWN_DUP2, stdin.fileno(), 0),
            (os.POSIX_SPAWN_DUP2, stdout.fileno(), 1),
        ]
        start = time.perf_counter()
        try:
            pid = os.posix_spawnp(command[0], command, os.environ, file_actions=redirect)
        except OSError as error:
            sys.exit(f"time_run.py: {command[0]}: {error.strerror}")
        # The usage of /usr/bin/time includes that of the command it waited for.
        _, status, usage = os.wait4(pid, 0)
        wall = time.perf_counter() - start
        code = os.waitstatus_to_exitcode(status)
        if code != 0:
            sys.exit(f"time_run.py: {' '.join(command[5:])} ended with status {code}")
        kilobytes = peak.read().split()[-1]
    print(f"{wall:.6f} {usage.ru_utime + usage.ru_stime:.6f} {kilobytes}")


main()

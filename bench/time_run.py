"""Runs one command with its standard input and output on files and prints its wall seconds, CPU
seconds (user + system, every thread) and peak resident kilobytes, on one line:

    python3 bench/time_run.py [--peak] IN OUT COMMAND [ARG...]

The command is spawned straight from this interpreter: the wall time spans the spawn and the wait
only (not this interpreter's start, nor the writing out of what earlier runs left, which is done
first), and the CPU time comes from wait4 on that child alone, so earlier children do not count. Its peak memory is then not its own: the child of an interpreter
counts the interpreter's resident memory (some 13 MB) in its peak. With --peak, /usr/bin/time
starts the command and gives its true peak, but its own start (some milliseconds on the
machines measured) then counts in the times: a run for the peak, apart from the timed runs."""
import os
import sys
import tempfile
import time


def main():
    arguments = sys.argv[1:]
    peak_run = arguments[:1] == ["--peak"]
    if peak_run:
        arguments = arguments[1:]
    if len(arguments) < 3:
        sys.exit("usage: time_run.py [--peak] IN OUT COMMAND [ARG...]")
    source, target, command = arguments[0], arguments[1], arguments[2:]
    peak = tempfile.NamedTemporaryFile(mode="r", prefix="time_run.")
    if peak_run:
        command = ["/usr/bin/time", "-f", "%M", "-o", peak.name] + command
    with open(source, "rb") as stdin, open(target, "wb") as stdout, peak:
        redirect = [
            (os.POSIX_SPAWN_DUP2, stdin.fileno(), 0),
            (os.POSIX_SPAWN_DUP2, stdout.fileno(), 1),
        ]
        # What earlier runs left the system to write out (their output, the truncation of this
        # one's file) is written now, not while this command runs.
        os.sync()
        start = time.perf_counter()
        try:
            pid = os.posix_spawnp(command[0], command, os.environ, file_actions=redirect)
        except OSError as error:
            sys.exit(f"time_run.py: {command[0]}: {error.strerror}")
        # With --peak, the usage of /usr/bin/time includes that of the command it waited for.
        _, status, usage = os.wait4(pid, 0)
        wall = time.perf_counter() - start
        code = os.waitstatus_to_exitcode(status)
        if code != 0:
            shown = command[5:] if peak_run else command
            sys.exit(f"time_run.py: {' '.join(shown)} ended with status {code}")
        kilobytes = peak.read().split()[-1] if peak_run else str(usage.ru_maxrss)
    print(f"{wall:.6f} {usage.ru_utime + usage.ru_stime:.6f} {kilobytes}")


main()

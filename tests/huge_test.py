#!/usr/bin/env python3
"""quorvan-convert on numbers past 2^31 digits and on a 2^30-digit binary fraction: the right
digits or a clear refusal with exit status 1, and the next number converted. Needs gigabytes
of memory and minutes; ctest label `huge`.

usage: huge_test.py QUORVAN_CONVERT
"""

import subprocess
import sys
import tempfile
import threading
import time

CHUNK = 1 << 24
failures = 0


def feed(pipe, pieces):
    """Writes (byte, count) runs and plain byte strings to the pipe, in chunks."""
    try:
        for piece in pieces:
            if isinstance(piece, tuple):
                byte, count = piece
                block = byte * CHUNK
                while count > 0:
                    pipe.write(block[:min(count, CHUNK)])
                    count -= CHUNK
            else:
                pipe.write(piece)
        pipe.close()
    except BrokenPipeError:
        pass


def run(program, args, pieces):
    """Runs the program on the streamed input; stdout goes to a file (it may be gigabytes)."""
    out = tempfile.TemporaryFile()
    start = time.monotonic()
    process = subprocess.Popen([program, *args], stdin=subprocess.PIPE, stdout=out,
                               stderr=subprocess.PIPE)
    writer = threading.Thread(target=feed, args=(process.stdin, pieces))
    writer.start()
    err = process.stderr.read().decode()
    status = process.wait()
    writer.join()
    seconds = time.monotonic() - start
    out.seek(0, 2)
    size = out.tell()
    out.seek(0)
    head = out.read(64).decode()
    out.seek(max(0, size - 64))
    tail = out.read().decode()
    out.close()
    return status, head, tail, size, err, seconds


def check(name, condition, detail):
    global failures
    print(("ok   " if condition else "FAIL ") + name + ": " + detail)
    failures += 0 if condition else 1


def main():
    program = sys.argv[1]
    two_to_31 = 1 << 31

    # 0.555... with 2^31 fives, to base 2: the budget is 3.4 * 2^31 binary digits.
    status, head, tail, size, err, seconds = run(
        program, ["10", "2"], [b"0.", (b"5", two_to_31), b"\n7\n"])
    budget = int(two_to_31 * 3.4)
    if status == 0:
        ok = (head.startswith("0.1000111") and tail.endswith("\n111\n") and
              size == 2 + budget + 1 + 4)
    else:
        ok = (status == 1 and head == "111\n" and
              err.startswith("quorvan-convert: line 1: not enough memory for this number"))
    check("2^31-digit decimal fraction to base 2", ok,
          f"status {status} in {seconds:.0f} s, {size} bytes out, {err.strip()!r}")

    # 2^31 zeros before the point: the fraction must not be lost to a position past 2^31.
    status, head, tail, size, err, seconds = run(
        program, ["10", "2"], [(b"0", two_to_31), b".5\n7\n"])
    check("2^31 zeros, then .5", status == 0 and head == "0.1\n111\n" and err == "",
          f"status {status} in {seconds:.0f} s, {head!r}, {err.strip()!r}")

    # A binary fraction of 2^30 digits to decimal: the fast routines or a refusal, never the
    # quadratic limb routine. 0.1000... is one half.
    status, head, tail, size, err, seconds = run(
        program, ["2", "10"], [b"0.1", (b"0", (1 << 30) - 1), b"\n101\n"])
    if status == 0:
        ok = head == "0.5\n5\n" and err == ""
    else:
        ok = (status == 1 and head == "5\n" and
              err.startswith("quorvan-convert: line 1: not enough memory for this number"))
    check("2^30-digit binary fraction to decimal", ok,
          f"status {status} in {seconds:.0f} s, {head!r}, {err.strip()!r}")

    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()

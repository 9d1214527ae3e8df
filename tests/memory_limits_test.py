#!/usr/bin/env python3
"""quorvan-convert under address-space limits (ulimit -v).

- A sweep: a long number followed by a short one. At every limit the long number is either
  converted exactly or reported as not fitting in memory, the short one is always converted, and
  the exit status says which; never a crash.
- No window: numbers of 10^6 digits, every megabyte from 12 to 40 MB: refused below some limit,
  converted at every limit from there on (more memory never turns a conversion into a refusal).
- 10^7 decimal digits to binary convert under 90 MB.
- A line too long to hold is refused by its first fault, when it has one, rather than by its
  length.

usage: memory_limits_test.py QUORVAN_CONVERT [--step MB] [--long]
  --step MB  distance between the sweep's limits from 12 MB to 200 MB (default 8)
  --long     also numbers of 10^7 digits in the sweep (minutes)
"""

import random
import resource
import subprocess
import sys

ALPHABET = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"


def digits(rng, base, n):
    return "".join(rng.choices(ALPHABET[:base], k=n))


def scenarios(long_numbers):
    rng = random.Random(20261216)
    million = 10**6
    cases = [
        ("integer 10->2", "10", "2", "9" + digits(rng, 10, million - 1), "255", "11111111"),
        ("fraction 10->3", "10", "3", "0." + digits(rng, 10, million), "255", "100110"),
        ("fraction 2->10", "2", "10", "0." + digits(rng, 2, million), "101", "5"),
        ("integer 62->10", "62", "10", "z" + digits(rng, 62, million - 1), "zz", "3843"),
        ("two legs 7->16", "7", "16", digits(rng, 7, 300000) + "." + digits(rng, 7, 300000),
         "10", "7"),
    ]
    if long_numbers:
        ten_million = 10 * million
        cases.append(("integer 10->2, 10^7", "10", "2", "9" + digits(rng, 10, ten_million - 1),
                      "255", "11111111"))
        cases.append(("fraction 62->10, 10^7", "62", "10", "0." + digits(rng, 62, ten_million),
                      "zz", "3843"))
    return cases


def run(program, args, stdin, limit_bytes=None):
    def limit():
        if limit_bytes is not None:
            resource.setrlimit(resource.RLIMIT_AS, (limit_bytes, limit_bytes))

    return subprocess.run([program, *args], input=stdin, capture_output=True, timeout=600,
                          preexec_fn=limit)


def outcome(result, expected, short_result):
    """"converted", "refused" or None (anything else) for a run of a long number and a short one."""
    out = result.stdout.decode()
    err = result.stderr.decode()
    if result.returncode == 0 and out == expected and err == "":
        return "converted"
    if (result.returncode == 1 and out == short_result + "\n" and
            err.startswith("quorvan-convert: line 1: not enough memory for this number") and
            err.count("\n") == 1):
        return "refused"
    return None


def no_window(program):
    """More memory never turns a conversion into a refusal: the cases where it once did."""
    rng = random.Random(21)
    million = 10**6
    cases = [
        ("fraction 10->3", "10", "3", "0." + digits(rng, 10, million), "255", "100110"),
        ("integer 62->7", "62", "7", "z" + digits(rng, 62, million - 1), "zz", "14130"),
        ("fraction 7->10", "7", "10", "0." + digits(rng, 7, million), "66", "48"),
    ]
    failures = 0
    for name, source, target, long_number, short_number, short_result in cases:
        stdin = (long_number + "\n" + short_number + "\n").encode()
        expected = run(program, [source, target], stdin).stdout.decode()
        seen = []
        for megabytes in range(12, 41):
            result = run(program, [source, target], stdin, megabytes << 20)
            seen.append(outcome(result, expected, short_result) or
                        f"status {result.returncode}: {result.stderr.decode()[:200]!r}")
        converting = [m for m, o in zip(range(12, 41), seen) if o == "converted"]
        first = converting[0] if converting else None
        window = [f"{m} MB: {o}" for m, o in zip(range(12, 41), seen)
                  if (o != "refused" if first is None or m < first else o != "converted")]
        if first is None or window:
            failures += 1
            print(f"FAIL {name}: converted from {first} MB on; but {window}")
        else:
            print(f"{name}: refused below {first} MB, converted from {first} MB to 40 MB")
    return failures


def ten_million_at_90(program):
    """10^7 decimal digits to binary need about 75 MB of address space: under 90 MB they convert."""
    number = ("9" + digits(random.Random(90), 10, 10**7 - 1) + "\n").encode()
    expected = run(program, ["10", "2"], number)
    limited = run(program, ["10", "2"], number, 90 << 20)
    ok = (limited.returncode == 0 and limited.stderr == b"" and expected.returncode == 0 and
          limited.stdout == expected.stdout)
    print(f"{'' if ok else 'FAIL '}10^7 digits 10->2 under 90 MB: status {limited.returncode}, "
          f"{limited.stderr.decode()[:200]!r}")
    return 0 if ok else 1


def too_long_lines(program):
    """Lines of 96 MB under a limit of 64 MB: skipped, and told by their first fault."""
    body = b"7" * (96 << 20)
    cases = [
        (b"\0" + body, "line 1, column 1: byte 0x00 is not a digit of base 10"),
        (b"12." + body + b".5", f"line 1, column {3 + len(body) + 1}: a second point"),
        (body + b"x", f"line 1, column {len(body) + 1}: 'x' is not a digit of base 10"),
        (body + b"\r", "line 1: not enough memory for this number"),  # CR LF: no fault
    ]
    failures = 0
    for line, message in cases:
        result = run(program, ["10", "16"], line + b"\n255\n", 64 << 20)
        err = result.stderr.decode()
        if (result.returncode != 1 or result.stdout != b"FF\n" or
                not err.startswith("quorvan-convert: " + message) or err.count("\n") != 1):
            failures += 1
            print(f"FAIL a line too long to hold, told as {message!r}: status "
                  f"{result.returncode}, {err[:200]!r}")
    print(f"lines too long to hold: {len(cases) - failures} of {len(cases)} told as expected")
    return failures


def main():
    program = sys.argv[1]
    step = 8
    if "--step" in sys.argv:
        step = int(sys.argv[sys.argv.index("--step") + 1])
    failures = no_window(program) + ten_million_at_90(program) + too_long_lines(program)
    runs = 0
    for name, source, target, long_number, short_number, short_result in scenarios(
            "--long" in sys.argv):
        stdin = (long_number + "\n" + short_number + "\n").encode()
        reference = run(program, [source, target], stdin)
        expected = reference.stdout.decode()
        if reference.returncode != 0 or not expected.endswith("\n" + short_result + "\n"):
            print(f"FAIL {name}: without a limit: status {reference.returncode}, "
                  f"{reference.stderr.decode()!r}")
            failures += 1
            continue
        outcomes = set()
        for megabytes in range(12, 201, step):
            runs += 1
            result = run(program, [source, target], stdin, megabytes << 20)
            found = outcome(result, expected, short_result)
            if found:
                outcomes.add(found)
            else:
                out = result.stdout.decode()
                print(f"FAIL {name} at {megabytes} MB: status {result.returncode}, "
                      f"stdout {out[:40]!r}... ({len(out)} bytes), "
                      f"stderr {result.stderr.decode()[:300]!r}")
                failures += 1
        print(f"{name}: {' and '.join(sorted(outcomes))} across the limits")
    print(f"{runs - failures} of {runs} runs as expected")
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()

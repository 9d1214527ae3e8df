#!/usr/bin/env python3
"""quorvan-convert under a sweep of address-space limits (ulimit -v): a long number followed by a
short one. At every limit the long number is either converted exactly or reported as not fitting
in memory, the short one is always converted, and the exit status says which; never a crash.

usage: memory_limits_test.py QUORVAN_CONVERT [--step MB] [--long]
  --step MB  distance between limits from 12 MB to 200 MB (default 8)
  --long     also numbers of 10^7 digits (minutes)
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


def main():
    program = sys.argv[1]
    step = 8
    if "--step" in sys.argv:
        step = int(sys.argv[sys.argv.index("--step") + 1])
    failures = 0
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
            out = result.stdout.decode()
            err = result.stderr.decode()
            if result.returncode == 0 and out == expected and err == "":
                outcomes.add("converted")
            elif (result.returncode == 1 and out == short_result + "\n" and
                  err.startswith("quorvan-convert: line 1: not enough memory for this number") and
                  err.count("\n") == 1):
                outcomes.add("refused")
            else:
                print(f"FAIL {name} at {megabytes} MB: status {result.returncode}, "
                      f"stdout {out[:40]!r}... ({len(out)} bytes), stderr {err[:300]!r}")
                failures += 1
        print(f"{name}: {' and '.join(sorted(outcomes))} across the limits")
    print(f"{runs - failures} of {runs} runs as expected")
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()

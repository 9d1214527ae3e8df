#!/usr/bin/env python3
"""quorvan-convert built for WebAssembly (32-bit, one thread, under node) against the native
quorvan-convert: the same output, messages and exit status, byte for byte.

  wasm_differential_test.py NATIVE WASM           thousands of random numbers in every base pair,
                                                  integers and fractions of 1 to some thousands
                                                  of digits, grouped or not, edge and refused
                                                  texts, many numbers a process; and the process
                                                  as a script meets it: argument bytes that are
                                                  not UTF-8, a closed pipe, a full device, an
                                                  answer to a coprocess
  wasm_differential_test.py --long NATIVE WASM    numbers of 10^5 and 10^6 digits in chosen
                                                  pairs, and a number past the 4 GB that 32-bit
                                                  addresses reach, which WASM must refuse

WASM is a command that runs the module (the build's quorvan-convert-node).
"""

import concurrent.futures
import random
import select
import subprocess
import sys
import time

ALPHABET = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
# Lengths at the edges the routines care about: limb sizes, the fast routines' thresholds (200
# integer, 300 fraction digits) and the precision table's rows (10, 50, 100, 300, 600).
EDGE_LENGTHS = [1, 2, 3, 4, 5, 6, 7, 10, 11, 15, 21, 50, 51, 100, 101, 199, 200, 201, 299, 300,
                301, 599, 600, 601]
EDGE_TEXTS = ["0", ".5", "5.", "0.", ".", "00", "000.000", "00.", "0.0", "007", "1", "1.",
              ".0001", "0 0", " 1", "1 ", "1 2 3.4 5", "", "   "]


def digits(rng, base, n):
    return "".join(rng.choice(ALPHABET[:base]) for _ in range(n))


def length(rng):
    roll = rng.random()
    if roll < 0.45:
        return rng.randint(1, 30)
    if roll < 0.75:
        return rng.choice(EDGE_LENGTHS)
    if roll < 0.95:
        return rng.randint(31, 700)
    return rng.randint(701, 4000)


def number(rng, base):
    """A text that base `base` accepts, or now and then one it refuses."""
    roll = rng.random()
    if roll < 0.06:
        return rng.choice(EDGE_TEXTS)
    if roll < 0.08:  # refused: a digit past the base, a second point, a foreign byte
        text = digits(rng, base, rng.randint(1, 12))
        bad = rng.choice([ALPHABET[base] if base < 62 else "-", ".", "\x7f", "\xd6", "+"])
        at = rng.randint(0, len(text))
        return text[:at] + bad + text[at:] + (".1" if bad == "." else "")
    whole = digits(rng, base, length(rng)) if rng.random() < 0.85 else ""
    if rng.random() < 0.1:
        whole = "0" * rng.randint(1, 5) + whole
    text = whole
    if rng.random() < 0.55:
        text += "." + digits(rng, base, length(rng) if rng.random() < 0.9 else 0)
    if rng.random() < 0.1:  # spaces, as a paste or a grouped result brings them
        chars = list(text)
        for _ in range(rng.randint(1, 4)):
            chars.insert(rng.randint(0, len(chars)), " ")
        text = "".join(chars)
    return text or "0"


def run(command, args, stdin):
    result = subprocess.run(command + args, input=stdin, capture_output=True, timeout=600)
    return result.returncode, result.stdout, result.stderr


def batches(count):
    """(args, stdin, numbers) of each run: every base pair mixed, some 20 numbers a run."""
    rng = random.Random(20261216)
    made = 0
    while made < count:
        source, target = rng.randint(2, 62), rng.randint(2, 62)
        if rng.random() < 0.05:
            target = source
        if rng.random() < 0.1:
            source, target = rng.choice([(10, 2), (2, 10), (10, 16), (16, 10), (62, 7), (7, 62)])
        options = ["--group"] if rng.random() < 0.25 else []
        numbers = [number(rng, source) for _ in range(rng.randint(10, 30))]
        made += len(numbers)
        if rng.random() < 0.2:  # as arguments; `--` so that no number reads as an option
            yield options + ["--", str(source), str(target)] + numbers, b"", len(numbers)
        else:
            end = "\r\n" if rng.random() < 0.1 else "\n"
            text = end.join(numbers) + (end if rng.random() < 0.9 else "")
            yield options + [str(source), str(target)], text.encode("latin-1"), len(numbers)


def compare(native, wasm, args, stdin, name):
    expected = run(native, args, stdin)
    got = run(wasm, args, stdin)
    if got == expected:
        return None
    what = ["exit status", "output", "messages"]
    differs = [w for w, a, b in zip(what, got, expected) if a != b]
    return (f"FAIL {name} {' '.join(a for a in args if len(a) < 40)[:120]}: "
            f"{', '.join(differs)} differ (wasm status {got[0]}, native {expected[0]}; "
            f"wasm messages {got[2][:300]!r})")


def random_numbers(native, wasm, count):
    runs = list(batches(count))
    start = time.monotonic()
    with concurrent.futures.ThreadPoolExecutor(max_workers=2) as pool:
        failures = [f for f in pool.map(lambda r: compare(native, wasm, r[0], r[1], "random"), runs)
                    if f]
    numbers = sum(r[2] for r in runs)
    for failure in failures:
        print(failure)
    print(f"{numbers} numbers in {len(runs)} runs of each program, {time.monotonic() - start:.1f} s: "
          f"{len(runs) - len(failures)} runs the same, {len(failures)} different")
    return not failures


def long_numbers(native, wasm):
    rng = random.Random(7)
    ok = True
    for source, target in [(10, 16), (16, 10), (2, 10), (10, 2), (62, 7), (7, 62)]:
        numbers = []
        for n in (10**5, 10**6):
            numbers.append(ALPHABET[rng.randint(1, source - 1)] + digits(rng, source, n - 1))
            numbers.append("0." + digits(rng, source, n))
        numbers.append(digits(rng, source, n // 2) + "." + digits(rng, source, n // 2))
        stdin = ("\n".join(numbers) + "\n").encode()
        start = time.monotonic()
        expected = run(native, [str(source), str(target)], stdin)
        middle = time.monotonic()
        got = run(wasm, [str(source), str(target)], stdin)
        end = time.monotonic()
        same = got == expected and expected[0] == 0 and expected[1].count(b"\n") == len(numbers)
        ok &= same
        print(f"{'same' if same else 'FAIL'} {source} -> {target}: 10^5 and 10^6 digits, integers "
              f"and fractions; native {middle - start:.2f} s, wasm {end - middle:.2f} s"
              + ("" if same else f"; wasm status {got[0]}, messages {got[2][:300]!r}"))

    # More than 32-bit addresses reach (some 7 GB by the estimate for 2 10^8 places of base 62 to
    # binary, grouped): refused before any work, with what it needs, and the next number converted.
    huge = b"0." + b"z" * 200_000_000 + b"\nz.z\n"
    status, out, err = run(wasm, ["--group", "62", "2"], huge)
    expected = run(native, ["--group", "62", "2"], b"z.z\n")[1]
    refused = (status == 1 and out == expected
               and b"line 1: not enough memory for this number (it needs about" in err)
    ok &= refused
    print(f"{'refused' if refused else 'FAIL'} 2 10^8 places of base 62 to binary in wasm: "
          f"status {status}, messages {err[:200]!r}")
    return ok


def ended(command, args, stdin, stdout):
    """Runs with standard output into `stdout`: exit status and messages."""
    result = subprocess.run(command + args, input=stdin, stdout=stdout, stderr=subprocess.PIPE,
                            timeout=600)
    return result.returncode, result.stderr


def closed_pipe(command):
    """Exit status and messages when the reader of the output goes away after its first line."""
    process = subprocess.Popen(command + ["10", "2"], stdin=subprocess.PIPE,
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    process.stdin.write(b"1" * 300000 + b"\n" + b"255\n" * 1000)
    process.stdin.close()
    process.stdout.read(10)
    process.stdout.close()
    return process.wait(timeout=600), process.stderr.read()


def first_answer(command):
    """The answer to one number while the input stays open, or None after 60 s."""
    process = subprocess.Popen(command + ["10", "16"], stdin=subprocess.PIPE,
                               stdout=subprocess.PIPE)
    process.stdin.write(b"255\n")
    process.stdin.flush()
    ready, _, _ = select.select([process.stdout], [], [], 60)
    answer = process.stdout.readline() if ready else None
    process.stdin.close()
    process.wait(timeout=600)
    return answer


def as_a_process(native, wasm):
    """What a script meets: the same statuses and messages as the native program."""
    ok = True
    full = open("/dev/full", "wb")
    cases = [
        # Arguments as bytes: a GBK character, a lone byte, a UTF-8 character.
        ("argument bytes that are not UTF-8", lambda c: run(c, ["62", "10", b"\xd6\xd0"], b"")),
        ("argument bytes of every kind",
         lambda c: run(c, ["--", "62", "10", "1", b"\xff", "\u4e2d".encode(), b"z"], b"")),
        ("a closed pipe ends the program by SIGPIPE", closed_pipe),
        ("a full device", lambda c: ended(c, ["10", "2", "255"], b"", full)),
        ("a coprocess gets its answer at once", first_answer),
    ]
    for name, act in cases:
        expected, got = act(native), act(wasm)
        same = got == expected
        ok &= same
        print(f"{'same' if same else 'FAIL'} {name}" +
              ("" if same else f": wasm {got!r}, native {expected!r}"))
    full.close()
    return ok


def main():
    args = sys.argv[1:]
    long_mode = args[:1] == ["--long"]
    if long_mode:
        args = args[1:]
    if len(args) != 2:
        sys.exit(__doc__)
    native, wasm = [args[0]], [args[1]]
    if long_mode:
        ok = long_numbers(native, wasm)
    else:
        ok = as_a_process(native, wasm) & random_numbers(native, wasm, 3000)
    sys.exit(0 if ok else 1)


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""quorvan-convert against an independent model of the conversion, written in closed form with
Python's big integers: thousands of random numbers in random base pairs, with fraction lengths
at and around every boundary of the precision tables, spaces, leading zeros and grouping.

usage: model_test.py QUORVAN_CONVERT [CASES]
"""

import random
import subprocess
import sys

sys.set_int_max_str_digits(0)

ALPHABET = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"


def limb_count(base, length):
    """M: fixed-point limbs of a fraction converted to decimal."""
    q0 = {2: 25, 3: 24}.get(base) or (22 if base <= 7 else 20 if base <= 9 else
                                      6 if base <= 16 else 4 if base <= 36 else 2)
    if length <= 10:
        q = 1.0
    elif length <= 50:
        q = q0 * 0.1
    elif length <= 100:
        q = q0 * (1 / 6)
    elif length <= 300:
        q = q0 * (2 / 11)
    elif length <= 600:
        q = q0 * 0.2
    else:
        q = 3.7 if base <= 3 else 3.5 if base <= 9 else 3.0 if base <= 16 else \
            2.6 if base <= 36 else 2.2
    return int(length / q) + 1


def digit_budget(base, length):
    """N: digits of a decimal fraction converted to base."""
    c0 = {2: 3.4, 3: 2.2, 4: 2.0, 5: 2.0, 6: 1.5, 7: 1.5, 8: 1.2, 9: 1.2, 11: 1.1}.get(base, 1.0)
    factor = 10 if length <= 50 else 8 if length <= 100 else 5 if length <= 300 else \
        2 if length <= 600 else 1
    return int(length * (c0 * factor))


def value(digits, base):
    v = 0
    for c in digits:
        v = v * base + ALPHABET.index(c)
    return v


def write(v, base):
    if v == 0:
        return "0"
    out = []
    while v:
        v, r = divmod(v, base)
        out.append(ALPHABET[r])
    return "".join(reversed(out))


def group(text, n):
    point = text.find(".")
    whole, fraction = (text, None) if point < 0 else (text[:point], text[point + 1:])
    head = len(whole) % n or n
    parts = [whole[:head]] + [whole[i:i + n] for i in range(head, len(whole), n)]
    out = " ".join(p for p in parts if p)
    if fraction is not None:
        out += "." + " ".join(fraction[i:i + n] for i in range(0, len(fraction), n))
    return out


def split(text):
    text = text.replace(" ", "")
    point = text.find(".")
    return (text, None) if point < 0 else (text[:point], text[point + 1:])


def to_decimal(text, base):
    whole, fraction = split(text)
    v = value(whole, base)
    result = str(v) if v else ""
    if fraction is not None:
        m = limb_count(base, len(fraction))
        power, total = 10 ** (5 * m), 0
        for c in fraction:
            power //= base
            total += ALPHABET.index(c) * power
        places = str(total).zfill(5 * m).rstrip("0") if total else ""
        result += ("0" if whole in ("0", "") else "") + "." + places
    if result in ("", "."):
        result = "0" + result  # the field always shows a digit
    return result


def from_decimal(text, base):
    whole, fraction = split(text)
    result = write(int(whole or "0"), base)
    if fraction:
        budget, unit = digit_budget(base, len(fraction)), 10 ** len(fraction)
        f, digits = int(fraction), []
        while len(digits) < budget:
            digit, f = divmod(f * base, unit)
            digits.append(ALPHABET[digit])
            if f == 0:
                break
        result += "." + "".join(digits)
    return result


def convert(text, source, target, grouped):
    if source == target:
        return text
    if source != 10:
        text = to_decimal(text, source)
        if target == 10:
            return group(text, 3) if grouped else text
    result = from_decimal(text, target)
    return group(result, 4 if target == 2 else 3) if grouped else result


LENGTHS = [0, 1, 2, 5, 9, 10, 11, 12, 49, 50, 51, 99, 100, 101, 299, 300, 301, 599, 600, 601]


def random_number(rng, base):
    digits = lambda n: "".join(rng.choice(ALPHABET[:base]) for _ in range(n))
    shape = rng.random()
    whole = digits(rng.choice([0, 1, 1, 2, 5, 10, 20, 40]))
    if shape < 0.1:
        whole = "0" * rng.randint(1, 3) + whole
    if shape > 0.3:
        length = rng.choice(LENGTHS) if rng.random() < 0.9 else rng.randint(602, 1200)
        text = whole + "." + digits(length)
    else:
        text = whole or "0"
    if rng.random() < 0.15:  # stray spaces, as a paste may bring them
        chars = list(text)
        for _ in range(rng.randint(1, 3)):
            chars.insert(rng.randint(0, len(chars)), " ")
        text = "".join(chars)
    return text if text.strip(" ") else "1"


def main():
    program = sys.argv[1]
    cases = int(sys.argv[2]) if len(sys.argv) > 2 else 3000
    rng = random.Random(20261215)
    failures = checked = 0
    while checked < cases:
        source, target = rng.randint(2, 62), rng.randint(2, 62)
        grouped = rng.random() < 0.25
        numbers = [random_number(rng, source) for _ in range(8)]
        args = [program] + (["--group"] if grouped else []) + [str(source), str(target)]
        run = subprocess.run(args, input="\n".join(numbers) + "\n", capture_output=True,
                             text=True, timeout=120)
        lines = run.stdout.split("\n")[:-1]
        if run.returncode != 0 or len(lines) != len(numbers):
            failures += 1
            print(f"FAIL {args[1:]}: status {run.returncode}, {run.stderr.strip()}")
            continue
        for number, line in zip(numbers, lines):
            checked += 1
            expected = convert(number, source, target, grouped)
            if line != expected:
                failures += 1
                print(f"FAIL {args[1:]} {number!r}: got {line[:80]!r}..., expected {expected[:80]!r}...")
    print(f"{checked - failures} passed, {failures} failed")
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()

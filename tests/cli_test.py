#!/usr/bin/env python3
"""quorvan-convert as a process: arguments, standard input, output, messages and exit status."""

import subprocess
import sys

PROGRAM = sys.argv[1]
failures = 0
passes = 0


def run(args, stdin=b""):
    result = subprocess.run([PROGRAM, *args], input=stdin, capture_output=True, timeout=60)
    return result.stdout.decode("latin-1"), result.stderr.decode("latin-1"), result.returncode


def expect(name, args, stdout=None, status=0, stdin=b"", stderr_has=(), stderr_empty=None):
    global failures, passes
    out, err, code = run(args, stdin)
    problems = []
    if stdout is not None and out != stdout:
        problems.append(f"stdout {out!r}, expected {stdout!r}")
    if code != status:
        problems.append(f"exit status {code}, expected {status}")
    for text in stderr_has:
        if text not in err:
            problems.append(f"stderr {err!r} lacks {text!r}")
    if stderr_empty is True and err:
        problems.append(f"stderr not empty: {err!r}")
    if problems:
        failures += 1
        print(f"FAIL {name}: " + "; ".join(problems))
    else:
        passes += 1


# Conversions given as arguments: the text the number field would show.
expect("plain", ["16", "8", "FF"], "377\n", stderr_empty=True)
expect("several numbers", ["10", "62", "36", "3843", "123456"], "a\nzz\nW7E\n")
expect("fraction from decimal", ["10", "2", "0.1"], "0.0001100110011001100110011001100110\n")
expect("truncated fraction to decimal", ["6", "10", "0.3"], "0.4999999998\n")
expect("two legs through decimal", ["16", "2", "0.1"], "0.0001\n")
expect("group spaces are read", ["2", "10", "1 010"], "10\n")
expect("same base prints unchanged", ["16", "16", "00F F.0"], "00F F.0\n")
expect("zero integer part gets its digit", ["8", "10", "00"], "0\n")
expect("zero with an empty fraction", ["16", "10", "00."], "0.\n")
expect("the window's refused texts convert", ["16", "10", "0", ".", "0."], "0\n0.\n0.\n")
expect("point dropped from decimal", ["10", "16", "5."], "5\n")
expect("options after the bases", ["10", "2", "--group", "1023"], "11 1111 1111\n")
expect("-- ends the options", ["--", "10", "16", "255"], "FF\n")

# Grouping as a fresh conversion result is grouped.
expect("group by four into base 2", ["--group", "10", "2", "1023"], "11 1111 1111\n")
expect("group by three from base 2", ["--group", "2", "10", "1111111111"], "1 023\n")
expect("group by three elsewhere", ["--group", "10", "8", "1023"], "1 777\n")
expect("group a fraction", ["--group", "10", "16", "1234567.75"], "12D 687.C\n")

# Standard input: one number per line, CR LF or LF, last line without a line end.
expect("stdin lines", ["10", "16"], "FF\n0.C\n1869F\n", stdin=b"255\r\n0.75\n99999")
expect("stdin empty", ["10", "16"], "", stdin=b"")

# Refusals: nothing on stdout for the number, a message naming line, fault and column; the
# other numbers go on and the exit status is 1.
expect("refused digit", ["16", "10"], "255\n16\n", 1, stdin=b"FF\n12G4\n10\n",
       stderr_has=("line 2", "column 3", "'G'", "base 16"))
expect("small letter below base 37", ["36", "10", "z"], "", 1, stderr_has=("argument 1", "'z'"))
expect("second point", ["10", "2", "1.2.3"], "", 1, stderr_has=("argument 1", "column 4", "point"))
expect("first fault from the left", ["10", "2", "1x.2.3"], "", 1, stderr_has=("column 2", "'x'"))
expect("control character", ["10", "2"], "", 1, stdin=b"1\t2\n", stderr_has=("line 1", "0x09"))
expect("byte above 127", ["62", "10"], "", 1, stdin="中".encode("gbk") + b"\n",
       stderr_has=("column 1", "0xD6"))
expect("spaces only", ["10", "2", "   "], "", 1, stderr_has=("argument 1", "spaces"))
expect("empty line", ["10", "2"], "1\n", 1, stdin=b"\n1\n", stderr_has=("line 1", "empty"))
expect("refused and accepted arguments", ["2", "10", "12", "11"], "3\n", 1,
       stderr_has=("argument 1",))

# Usage errors exit 2 with the usage line; --help and --version exit 0.
for name, args in [("no arguments", []), ("one base", ["10"]), ("base too big", ["63", "10"]),
                   ("base too small", ["1", "10"]), ("base not decimal", ["1A", "10"]),
                   ("base with sign", ["10", "+2"]), ("unknown option", ["-x", "10", "2", "1"])]:
    expect(name, args, "", 2, stderr_has=("usage: quorvan-convert",))
expect("help", ["--help"], None, 0, stderr_empty=True)
out, _, _ = run(["--help"])
if "usage: quorvan-convert [--group] FROM TO [NUMBER ...]" not in out or "Example" not in out:
    failures += 1
    print("FAIL help text lacks the usage line or an example")
expect("version", ["--version"], "5.5.0.3\n")

# A long stream: every line is answered, in order.
lines = [str(i) for i in range(20000)]
out, err, code = run(["10", "62"], ("\n".join(lines) + "\n").encode())
back, _, _ = run(["62", "10"], out.encode())
if code != 0 or back.split("\n")[:-1] != lines:
    failures += 1
    print("FAIL stream of 20000 lines does not round-trip")

print(f"{passes} passed, {failures} failed")
sys.exit(1 if failures else 0)

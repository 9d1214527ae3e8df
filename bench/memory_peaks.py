#!/usr/bin/env python3
"""The peak memory of whole quorvan-convert processes, one random number each, for the
benchmark's base pairs: address space (VmPeak, what ulimit -v limits) and resident memory (VmHWM),
on one thread and on two, integers and fractions. Writes the data file that
tests/memory_budget_test.cpp holds the program's memory estimate to; from it, the table of
docs/memory-peaks.md:

    bench/memory_peaks.py build/quorvan-convert > tests/data/memory_peaks.tsv
    bench/memory_peaks.py --doc tests/data/memory_peaks.tsv > docs/memory-peaks.md
    bench/memory_peaks.py build/quorvan-convert --sizes 100000,1000000 --pairs 10:2
    bench/memory_peaks.py --summary tests/data/memory_peaks.tsv   the table in MB, as
                                                                  docs/benchmarks.md shows it

Each process is traced (ptrace) so that its peaks are read from /proc when it exits, before the
system frees its memory. The input is a regular file, as quorvan-convert's benchmark gives it.
The rows of 10^8 digits need some gigabytes each and take most of the run's time
(docs/benchmarks.md).
"""

import argparse
import ctypes
import datetime
import os
import random
import subprocess
import sys
import tempfile

ALPHABET = b"0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
PAIRS = [(62, 10), (10, 62), (2, 10), (10, 2), (7, 10), (10, 7), (62, 7)]

libc = ctypes.CDLL(None, use_errno=True)
libc.ptrace.argtypes = [ctypes.c_long, ctypes.c_long, ctypes.c_void_p, ctypes.c_void_p]
libc.ptrace.restype = ctypes.c_long
PTRACE_TRACEME = 0
PTRACE_CONT = 7
PTRACE_SETOPTIONS = 0x4200
PTRACE_O_TRACEEXIT = 0x40
PTRACE_EVENT_EXIT = 6


def peaks(argv, env, stdin_path):
    """Runs argv with stdin from stdin_path and stdout to /dev/null; returns the exit status and
    the peaks in bytes (address space, resident) read when the process exits."""
    pid = os.fork()
    if pid == 0:
        try:
            os.dup2(os.open(stdin_path, os.O_RDONLY), 0)
            os.dup2(os.open(os.devnull, os.O_WRONLY), 1)
            libc.ptrace(PTRACE_TRACEME, 0, None, None)
            os.execve(argv[0], argv, env)
        finally:
            os._exit(127)
    os.waitpid(pid, 0)  # stopped at exec
    libc.ptrace(PTRACE_SETOPTIONS, pid, None, ctypes.c_void_p(PTRACE_O_TRACEEXIT))
    libc.ptrace(PTRACE_CONT, pid, None, None)
    found = None
    while True:
        _, status = os.waitpid(pid, 0)
        if os.WIFEXITED(status) or os.WIFSIGNALED(status):
            return os.waitstatus_to_exitcode(status), found
        signal = os.WSTOPSIG(status)
        if signal == 5 and status >> 16 == PTRACE_EVENT_EXIT:
            with open(f"/proc/{pid}/status") as proc_status:
                fields = dict(line.split(":", 1) for line in proc_status)
            found = tuple(int(fields[name].split()[0]) * 1024 for name in ("VmPeak", "VmHWM"))
            signal = 0
        elif signal == 5:
            signal = 0
        libc.ptrace(PTRACE_CONT, pid, None, ctypes.c_void_p(signal))


def number(base, digits, part, seed):
    """A random integer (first digit not 0) or fraction of `digits` digits, with its line feed."""
    table = bytes(ALPHABET[i % base] for i in range(256))
    body = random.Random(seed).randbytes(digits).translate(table)
    if part == "fraction":
        return b"0." + body + b"\n"
    return bytes([ALPHABET[1 + body[0] % (base - 1)]]) + body[1:] + b"\n"


COLUMNS = ["from", "to", "part", "digits", "threads", "address_space", "resident"]


def read_data(path):
    """The data file's notes (its "# name: value" lines) and its rows, each a tuple of from, to,
    part, digits, threads, address space and resident bytes."""
    notes, rows = {}, []
    with open(path) as data:
        for number, line in enumerate(data, 1):
            line = line.rstrip("\n")
            if line.startswith("#"):
                name, colon, value = line[1:].partition(":")
                if colon and " " not in name.strip():
                    notes[name.strip()] = value.strip()
                continue
            cells = line.split("\t")
            if cells == COLUMNS:
                continue
            if len(cells) != len(COLUMNS):
                sys.exit(f"memory_peaks.py: {path}:{number}: not {len(COLUMNS)} columns")
            rows.append((int(cells[0]), int(cells[1]), cells[2], int(cells[3]), int(cells[4]),
                         int(cells[5]), int(cells[6])))
    return notes, rows


def doc(path):
    """docs/memory-peaks.md from the data file at `path`."""
    notes, rows = read_data(path)
    print("# Peak memory of quorvan-convert\n")
    print(f"Measured by `bench/memory_peaks.py` on {notes.get('date', 'an unknown day')}, tree "
          f"{notes.get('tree', 'unknown')}: one random number a process, read from a file, the "
          "result written to /dev/null; `QUORVAN_THREADS` 1 or 2. Address space is VmPeak (what "
          "`ulimit -v` limits), resident is VmHWM, both in bytes for the whole process. The "
          "`base` rows convert the one-digit number `1`: what the process holds before a "
          "number's own memory. The figures are tests/data/memory_peaks.tsv, from which "
          "`bench/memory_peaks.py --doc` writes this page; tests/memory_budget_test.cpp holds the program's estimate (engine/memory_budget.cpp) to every other row. "
          "docs/benchmarks.md says how the peaks read.\n")
    print("| from | to | part | digits | threads | address space | resident |")
    print("|---|---|---|---|---|---|---|")
    for row in rows:
        print("| " + " | ".join(str(cell) for cell in row) + " |")


def summary(path):
    """The data file at `path` in megabytes: a row a pair and part, a column a length, each cell
    the address space / resident on one thread, then on two."""
    peaks = {}
    for source, target, part, digits, threads, space, resident in read_data(path)[1]:
        if part != "base":
            peaks.setdefault((source, target, part), {})[(digits, threads)] = (space, resident)
    sizes = sorted({size for cells in peaks.values() for size, _ in cells})
    print("| pair | part | " + " | ".join(f"10^{len(str(n)) - 1}" for n in sizes) + " |")
    print("|---|---|" + "---|" * len(sizes))
    for (source, target, part), cells in peaks.items():
        row = []
        for n in sizes:
            runs = [cells.get((n, t)) for t in (1, 2)]
            row.append("; ".join(f"{a / 2**20:.1f} / {r / 2**20:.1f}" for a, r in
                                 (run for run in runs if run)))
        print(f"| {source}->{target} | {part} | " + " | ".join(row) + " |")


def main():
    if len(sys.argv) == 3 and sys.argv[1] in ("--doc", "--summary"):
        (doc if sys.argv[1] == "--doc" else summary)(sys.argv[2])
        return
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("program")
    parser.add_argument("--sizes", default="100000,1000000,10000000,100000000")
    parser.add_argument("--pairs", default=",".join(f"{a}:{b}" for a, b in PAIRS))
    parser.add_argument("--threads", default="1,2")
    args = parser.parse_args()
    program = os.path.abspath(args.program)
    sizes = [int(n) for n in args.sizes.split(",")]
    pairs = [tuple(int(b) for b in p.split(":")) for p in args.pairs.split(",")]
    threads = [int(t) for t in args.threads.split(",")]
    version = subprocess.run(["git", "describe", "--always", "--dirty"], capture_output=True,
                             text=True, cwd=os.path.dirname(program)).stdout.strip()

    print("# Peaks of whole quorvan-convert processes in bytes, written by bench/memory_peaks.py.")
    print(f"# date: {datetime.date.today()}")
    print(f"# tree: {version or 'unknown'}")
    print("\t".join(COLUMNS))
    sys.stdout.flush()
    with tempfile.TemporaryDirectory() as work:
        path = os.path.join(work, "in")
        with open(path, "wb") as one:
            one.write(b"1\n")
        for t in threads:
            env = dict(os.environ, QUORVAN_THREADS=str(t))
            status, (space, resident) = peaks([program, "10", "2"], env, path)
            print(f"10\t2\tbase\t1\t{t}\t{space}\t{resident}")
        for size in sizes:
            for source, target in pairs:
                for part in ("integer", "fraction"):
                    with open(path, "wb") as text:
                        text.write(number(source, size, part, size + source + len(part)))
                    for t in threads:
                        env = dict(os.environ, QUORVAN_THREADS=str(t))
                        status, found = peaks([program, str(source), str(target)], env, path)
                        if status != 0 or found is None:
                            sys.exit(f"memory_peaks.py: {source}->{target} {part} of {size} "
                                     f"digits ended with status {status}")
                        space, resident = found
                        print(f"{source}\t{target}\t{part}\t{size}\t{t}\t{space}\t{resident}")
                        sys.stdout.flush()


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""quorvan-convert as a process: arguments, standard input, output, messages and exit status;
answers to a coprocess, interrupts, small stacks."""

import fcntl
import os
import resource
import select
import signal
import struct
import subprocess
import sys
import tempfile
import termios
import threading
import time

PROGRAM = sys.argv[1]
SANITIZED = "--sanitized" in sys.argv[2:]  # the sanitizers' runtime: more stack, a library to load
failures = 0
passes = 0


def run(args, stdin=b"", env=None):
    result = subprocess.run([PROGRAM, *args], input=stdin, capture_output=True, timeout=60,
                            env=None if env is None else {**os.environ, **env})
    return result.stdout.decode("latin-1"), result.stderr.decode("latin-1"), result.returncode


def expect(name, args, stdout=None, status=0, stdin=b"", stderr_has=(), stderr_empty=None,
           env=None):
    global failures, passes
    out, err, code = run(args, stdin, env)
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


def check(name, condition, detail=""):
    global failures, passes
    if condition:
        passes += 1
    else:
        failures += 1
        print(f"FAIL {name} {detail}")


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
expect("after -- a minus is a refused number", ["10", "16", "--", "-5"], "", 1,
       stderr_has=("argument 1, column 1", "'-'"))
expect("bases with leading zeros", ["010", "0016", "255"], "FF\n")
expect("a zero base", ["00", "10", "1"], "", 2, stderr_has=("FROM must be a base",))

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
expect("refused and accepted arguments", ["2", "10", "12", "11"], "3\n", 1,
       stderr_has=("argument 1",))

# Empty lines: refused as numbers once another line follows, left out at the end of the input (a
# line end typed once too often). A UTF-8 byte-order mark at the start of the input is skipped.
for name, stdin, stdout, status, stderr_has in [
        ("an empty line before a number", b"\n1\n", "1\n", 1, ("line 1: empty number",)),
        ("empty lines in the middle, each said", b"1\n\n\r\n2\n", "1\n10\n", 1,
         ("line 2: empty number", "line 3: empty number")),
        ("an empty line at the end", b"1\n2\n\n", "1\n10\n", 0, ()),
        ("empty CR LF lines at the end", b"1\r\n\r\n\r\n", "1\n", 0, ()),
        ("empty lines only", b"\n\n", "", 0, ()),
        ("spaces on the last line are no empty line", b"1\n \n", "1\n", 1, ("line 2: a number",)),
        ("a byte-order mark at the start", b"\xef\xbb\xbf5\r\n", "101\n", 0, ()),
        ("a byte-order mark, then an empty line", b"\xef\xbb\xbf\n", "", 0, ()),
        ("a byte-order mark and nothing else", b"\xef\xbb\xbf", "", 0, ()),
        ("a byte-order mark on a later line", b"1\n\xef\xbb\xbf1\n", "1\n", 1,
         ("line 2, column 1: byte 0xEF",)),
        ("a second byte-order mark", b"\xef\xbb\xbf\xef\xbb\xbf1\n", "", 1,
         ("line 1, column 1: byte 0xEF",)),
        ("the first bytes of a mark only", b"\xef\xbb1\n", "", 1, ("line 1, column 1: byte 0xEF",))]:
    expect(name, ["10", "2"], stdout, status, stdin, stderr_has, stderr_empty=status == 0)
expect("an empty argument", ["10", "2", ""], "", 1, stderr_has=("argument 1: empty number",))
expect("a byte-order mark in an argument", ["10", "2", "\ufeff1"], "", 1,
       stderr_has=("argument 1, column 1: byte 0xEF",))

# A mark that comes a byte at a time is seen whole.
with subprocess.Popen([PROGRAM, "10", "2"], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                      stderr=subprocess.PIPE) as process:
    for piece in (b"\xef", b"\xbb", b"\xbf", b"5\n"):
        process.stdin.write(piece)
        process.stdin.flush()
        time.sleep(0.05)
    out, err = process.communicate(timeout=60)
check("a byte-order mark a byte at a time", process.returncode == 0 and out == b"101\n" and
      err == b"", f"status {process.returncode}, {out!r} {err!r}")

# QUORVAN_THREADS and QUORVAN_LANES: a value that names no count or width is said once on stderr,
# and the default is used; the digits never depend on either (a number long enough to run on the
# pool and the lanes, and a short one).
settings_input = b"7" * 300000 + b"\n255\n"
settings_output, _, _ = run(["10", "2"], settings_input)
for variable, value, said in [
        ("QUORVAN_THREADS", "abc", "a count from 1 to 1024, not 'abc'"),
        ("QUORVAN_THREADS", "-1", "not '-1'"), ("QUORVAN_THREADS", "0", "not '0'"),
        ("QUORVAN_THREADS", "1025", "not '1025'"), ("QUORVAN_THREADS", "99999", "not '99999'"),
        ("QUORVAN_THREADS", " 2", "not ' 2'"),
        ("QUORVAN_LANES", "abc", "must be 0, 128, 256 or 512, not 'abc'"),
        ("QUORVAN_LANES", "-1", "not '-1'"), ("QUORVAN_LANES", "1024", "not '1024'"),
        ("QUORVAN_LANES", "64", "not '64'"),
        ("QUORVAN_THREADS", "1", None), ("QUORVAN_THREADS", "016", None),
        ("QUORVAN_THREADS", "", None), ("QUORVAN_LANES", "0", None),
        ("QUORVAN_LANES", "128", None), ("QUORVAN_LANES", "", None)]:
    out, err, code = run(["10", "2"], settings_input, {variable: value})
    message_ok = (err == "" if said is None else
                  err.count("\n") == 1 and err.startswith(f"quorvan-convert: {variable} ")
                  and said in err)
    check(f"{variable}={value!r}", code == 0 and out == settings_output and message_ok,
          f"status {code}, {err!r}")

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

# Output that cannot be written: --help and --version report it, and the conversions stop at the
# first failed write rather than going on through the input.
def run_to(args, stdout, stdin=b""):
    result = subprocess.run([PROGRAM, *args], input=stdin, stdout=stdout, stderr=subprocess.PIPE,
                            timeout=60)
    return result.stderr.decode("latin-1"), result.returncode


with open("/dev/full", "wb") as full:
    for args in (["--help"], ["--version"]):
        err, code = run_to(args, full)
        check(f"{args[0]} to a full device", code == 1 and "cannot write standard output" in err,
              f"{code} {err!r}")
    # Lines long enough that the first one's write fails before the second is read.
    long_line = b"1" * 200000 + b"\n"
    err, code = run_to(["10", "2"], full, stdin=long_line * 3)
    check("conversions to a full device stop at the first failed write",
          code == 1 and err.count("cannot write standard output") == 1, f"{code} {err!r}")
for args in (["--version"], ["10", "16", "255"]):
    err, code = run_to(args, subprocess.DEVNULL)  # a sanity check that the helper works
    check(f"{args} to /dev/null", code == 0 and err == "", f"{code} {err!r}")
    closed = subprocess.run([PROGRAM, *args], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                            timeout=60, preexec_fn=lambda: os.close(1))
    check(f"{args} with standard output closed",
          closed.returncode == 1 and b"cannot write standard output" in closed.stderr,
          f"{closed.returncode} {closed.stderr!r}")

# A closed pipe ends the program by SIGPIPE, as it does cat.
pipe = subprocess.Popen([PROGRAM, "10", "2"], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                        stderr=subprocess.PIPE)
pipe.stdin.write(b"1" * 300000 + b"\n")
pipe.stdin.close()
pipe.stdout.read(10)
pipe.stdout.close()
check("closed pipe ends by SIGPIPE", pipe.wait(timeout=60) == -signal.SIGPIPE, str(pipe.returncode))

# A long stream: every line is answered, in order.
lines = [str(i) for i in range(20000)]
out, err, code = run(["10", "62"], ("\n".join(lines) + "\n").encode())
back, _, _ = run(["62", "10"], out.encode())
if code != 0 or back.split("\n")[:-1] != lines:
    failures += 1
    print("FAIL stream of 20000 lines does not round-trip")

# Standard input from a file, where a long line is given the rest of the file's room at once:
# the same lines as through a pipe, with long ones first, in the middle and last (no line feed).
long_number = "9" * 300000
text = "\n".join([long_number, "12", "7" * 70000, long_number, "5", long_number]).encode()
piped, _, piped_code = run(["10", "16"], text)
with tempfile.TemporaryFile() as stdin_file:
    stdin_file.write(text)
    stdin_file.seek(0)
    from_file = subprocess.run([PROGRAM, "10", "16"], stdin=stdin_file, capture_output=True,
                               timeout=60)
check("a file's long lines convert as a pipe's", piped_code == 0 and from_file.returncode == 0
      and from_file.stdout.decode("latin-1") == piped and piped.count("\n") == 6,
      f"{from_file.returncode} {piped_code}")

# Pipes that the parent hands over non-blocking (as some event loops leave theirs): the program
# waits for its input, its output and its standard error, and goes on. The input comes in small
# pieces after a pause, and the output and the messages are read slowly after one, so that the
# program finds its input empty and its output full, more than once.
def set_nonblocking(fd):
    fcntl.fcntl(fd, fcntl.F_SETFL, fcntl.fcntl(fd, fcntl.F_GETFL) | os.O_NONBLOCK)


def run_nonblocking(args, data, filler=b""):
    """Runs the program on non-blocking pipes; `filler` is in its output pipe before it starts.
    Returns the exit status, what came out (after the filler) and the messages."""
    in_read, in_write = os.pipe()
    out_read, out_write = os.pipe()
    err_read, err_write = os.pipe()
    for fd in (in_read, out_write, err_write):
        set_nonblocking(fd)
    os.write(out_write, filler)
    process = subprocess.Popen([PROGRAM, *args], stdin=in_read, stdout=out_write,
                               stderr=err_write)
    for fd in (in_read, out_write, err_write):
        os.close(fd)

    def feed():
        time.sleep(0.2)
        try:
            for start in range(0, len(data), 1000):
                os.write(in_write, data[start:start + 1000])
                time.sleep(0.0002)
        except BrokenPipeError:
            pass  # the program ended early: what came out tells
        os.close(in_write)

    def drain(fd, pieces):
        time.sleep(0.4)
        while piece := os.read(fd, 1000):
            pieces.append(piece)
            time.sleep(0.0001)
        os.close(fd)

    out, err = [], []
    threads = [threading.Thread(target=feed), threading.Thread(target=drain, args=(out_read, out)),
               threading.Thread(target=drain, args=(err_read, err))]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join(timeout=120)
    out = b"".join(out)
    return process.wait(timeout=60), out[len(filler):] if out.startswith(filler) else out, \
        b"".join(err)


many = 100000
long_numbers = b"".join(b"%d%s\n" % (i, b"7" * 150000) for i in range(1, 4))
help_text = subprocess.run([PROGRAM, "--help"], capture_output=True, timeout=60).stdout
for name, args, data, filler, out_expected, status, err_expected in [
        ("100,000 lines", ["10", "16"], b"".join(b"%d\n" % i for i in range(many)), b"",
         b"".join(b"%X\n" % i for i in range(many)), 0, b""),
        ("long lines", ["10", "16"], long_numbers, b"",
         subprocess.run([PROGRAM, "10", "16"], input=long_numbers, capture_output=True,
                        timeout=60).stdout, 0, b""),
        ("30,000 refused lines: every message", ["10", "16"], b"G\n" * 30000, b"", b"", 1,
         b"".join(b"quorvan-convert: line %d, column 1: 'G' is not a digit of base 10\n" % i
                  for i in range(1, 30001))),
        ("--help into a full pipe", ["--help"], b"", b"." * 65536, help_text, 0, b"")]:
    code, out, err = run_nonblocking(args, data, filler)
    lines_out = out.count(b"\n")
    check(f"non-blocking pipes: {name}", code == status and out == out_expected and
          err == err_expected, f"status {code}, {lines_out} lines out, {err[:200]!r}")

# A script that sends one number and waits for its answer gets it at once: the answer must come
# while the program still waits for the next line (a pipe is written to line by line).
coprocess = subprocess.Popen([PROGRAM, "10", "16"], stdin=subprocess.PIPE, stdout=subprocess.PIPE)
answers = []
for number in (b"255\n", b"0.5\n"):
    coprocess.stdin.write(number)
    coprocess.stdin.flush()
    ready, _, _ = select.select([coprocess.stdout], [], [], 10)
    answers.append(coprocess.stdout.readline() if ready else b"(no answer within 10 s)")
coprocess.stdin.close()
check("a coprocess gets each answer at once", answers == [b"FF\n", b"0.8\n"] and
      coprocess.wait(timeout=60) == 0, str(answers))


def unread_bytes(fd):
    """Bytes waiting in the pipe whose end `fd` is."""
    return struct.unpack("i", fcntl.ioctl(fd, termios.FIONREAD, b"\0\0\0\0"))[0]


def wait_until(condition, what):
    deadline = time.monotonic() + 60
    while not condition():
        if time.monotonic() > deadline:
            raise TimeoutError(what)
        time.sleep(0.005)


def interrupted(stdin_data, stdout, sig):
    """Feeds stdin_data through a pipe that stays open, waits until the program has read all of it
    (so it has converted every whole line and waits for the rest of the last one), then sends
    `sig`. Returns the process, still to be waited for."""
    read_end, write_end = os.pipe()
    process = subprocess.Popen([PROGRAM, "10", "16"], stdin=read_end, stdout=stdout,
                               stderr=subprocess.PIPE)
    writer = threading.Thread(target=os.write, args=(write_end, stdin_data))
    writer.start()
    writer.join()
    wait_until(lambda: unread_bytes(read_end) == 0, "the program reads its input")
    process.send_signal(sig)
    process.wait(timeout=60)
    os.close(read_end)
    os.close(write_end)
    return process


# Interrupted, the program writes out the lines it has converted and ends by the signal, also when
# the output is a file (which it otherwise writes in large blocks).
unfinished = b"255\n4095\n" + b"7" * 200000  # the last line never ends
for sig in (signal.SIGINT, signal.SIGTERM):
    with tempfile.TemporaryFile() as out:
        process = interrupted(unfinished, out, sig)
        out.seek(0)
        kept = out.read()
    check(f"{sig.name} keeps the converted lines in a file",
          process.returncode == -sig and kept == b"FF\nFFF\n" and process.stderr.read() == b"",
          f"status {process.returncode}, {kept[:40]!r}")

# A signal that comes while a long result line is being written lets the whole line out first:
# the reader finds no part of a line at the end.
long_decimal = b"9" * 1000000
whole_line = subprocess.run([PROGRAM, "10", "16"], input=long_decimal, capture_output=True,
                            timeout=60).stdout
with subprocess.Popen([PROGRAM, "10", "16"], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                      stderr=subprocess.PIPE) as process:
    process.stdin.write(long_decimal + b"\n")
    process.stdin.flush()
    # The program blocks on a full pipe, partway through the line (830,483 digits and a line
    # feed).
    wait_until(lambda: unread_bytes(process.stdout.fileno()) >= 65536, "a full output pipe")
    process.send_signal(signal.SIGINT)
    lines = process.stdout.read()
    process.wait(timeout=60)
    process.stdin.close()
check("an interrupt during a long line's write lets the whole line out",
      process.returncode == -signal.SIGINT and lines == whole_line and len(lines) == 830484,
      f"status {process.returncode}, {len(lines)} bytes")

# A background job started with SIGINT ignored keeps ignoring it.
with subprocess.Popen([PROGRAM, "10", "16"], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                      preexec_fn=lambda: signal.signal(signal.SIGINT, signal.SIG_IGN)) as process:
    process.stdin.write(b"255\n")
    process.stdin.flush()
    first = process.stdout.readline()
    process.send_signal(signal.SIGINT)
    process.stdin.write(b"256\n")
    process.stdin.close()
    rest = process.stdout.read()
check("an ignored SIGINT stays ignored", process.wait(timeout=60) == 0 and first + rest ==
      b"FF\n100\n", f"{process.returncode} {first + rest!r}")

# Small stacks: the conversions run on a thread with a stack of their own, so a stack limit that
# lets the program start at all lets it convert, long numbers (several threads) included.
long_number = b"9" + b"1" * 399999
expected_long = subprocess.run([PROGRAM, "10", "2"], input=long_number, capture_output=True,
                               timeout=60).stdout
for kilobytes in (64, 72, 80) if SANITIZED else (16, 64, 72, 80):
    def small_stack(limit=kilobytes << 10):
        resource.setrlimit(resource.RLIMIT_STACK, (limit, limit))

    for name, args, data, expected in [
            ("argument", ["16", "10", "FF"], b"", b"255\n"),
            ("standard input", ["16", "10"], b"FF\n", b"255\n"),
            ("long number", ["10", "2"], long_number, expected_long)]:
        result = subprocess.run([PROGRAM, *args], input=data, capture_output=True, timeout=60,
                                preexec_fn=small_stack)
        check(f"ulimit -s {kilobytes}: {name}",
              result.returncode == 0 and result.stdout == expected and result.stderr == b"",
              f"status {result.returncode}, {result.stderr[:200]!r}")

# With no file descriptor free, the memory limits cannot be read: the program says so once and
# converts (two numbers long enough to be checked).
def no_free_descriptor():
    resource.setrlimit(resource.RLIMIT_NOFILE, (3, 3))


long_line = b"7" * 300000 + b"\n"
unlimited = None if SANITIZED else subprocess.run([PROGRAM, "10", "2"], input=long_line * 2, capture_output=True,
                           timeout=60)
if not SANITIZED:
    limited = subprocess.run([PROGRAM, "10", "2"], input=long_line * 2, capture_output=True,
                             timeout=60, preexec_fn=no_free_descriptor)
    err = limited.stderr.decode()
    check("no file descriptor free: said once, converted",
          limited.returncode == 0 and limited.stdout == unlimited.stdout and err.count("\n") == 1
          and "cannot read /proc/meminfo (Too many open files)" in err
          and "converted without checking" in err, f"status {limited.returncode}, {err!r}")

# In a control group with a memory limit, a number too long for what the group leaves is refused
# with the figures, where the system would otherwise end the process at the limit. The group is
# made below this process's own, where it may make one (as root, on either version's hierarchy
# at its usual place); elsewhere the check is left out, and the tables of tests/cli_memory_test.cpp
# hold the reading of the groups' files. Not under the sanitizers: their memory is more than
# the limit.
def new_memory_group():
    """A new group below this process's own, with the file of its memory limit, or None."""
    with open("/proc/self/cgroup") as groups:
        for line in groups.read().splitlines():
            number, controllers, path = line.split(":", 2)
            if number == "0" and not controllers:
                top, limit = "/sys/fs/cgroup", "memory.max"
            elif "memory" in controllers.split(","):
                top, limit = "/sys/fs/cgroup/memory", "memory.limit_in_bytes"
            else:
                continue
            group = os.path.join(top + path, f"quorvan-test-{os.getpid()}")
            try:
                os.mkdir(group)
            except OSError:
                continue
            if os.path.exists(os.path.join(group, limit)):
                return group, limit
            os.rmdir(group)
    return None


group = None if SANITIZED or os.geteuid() != 0 else new_memory_group()
if group is None:
    print("skipped: the memory limit of a control group (no group of one's own to be made here)")
else:
    directory, limit_file = group
    try:
        with open(os.path.join(directory, limit_file), "w") as limit:
            limit.write(str(64 << 20))

        def join_group():
            with open(os.path.join(directory, "cgroup.procs"), "w") as procs:
                procs.write(str(os.getpid()))

        result = subprocess.run([PROGRAM, "10", "2"], input=b"255\n" + b"7" * 10000000 + b"\n16\n",
                                capture_output=True, timeout=120, preexec_fn=join_group)
        err = result.stderr.decode()
        check("a control group's memory limit: the long number refused with the figures",
              result.returncode == 1 and result.stdout == b"11111111\n10000\n" and
              err.startswith("quorvan-convert: line 2: not enough memory for this number (it needs")
              and err.count("\n") == 1, f"status {result.returncode}, {err!r}")
    finally:
        os.rmdir(directory)

print(f"{passes} passed, {failures} failed")
sys.exit(1 if failures else 0)

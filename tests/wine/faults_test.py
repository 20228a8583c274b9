"""Bad input and a misbehaving parent, on the real program: the outcomes stay those of a well-behaved start,
never a crash or a hang. No runtime is installed in the test prefix, so an accepted start ends with
"NORUNTIME" and 14 straight after its window shows."""

import os
import pty
import random
import subprocess
import sys

from checkout_rig import check_rows, compare, ending, run_checkout

wine, exe = sys.argv[1], sys.argv[2]
NO_RUNTIME = ending("no runtime")
BAD_COMMAND_LINE = ending("bad command line")
TIMEOUT = 60


def run_raw(args, stdin_mode, stdout_mode, data=b""):
    """Runs with standard input and output wired in ways the rig does not: closed, a terminal, or read and
    then closed by the parent after the first line."""
    stdin = subprocess.PIPE if stdin_mode == "pipe" else None
    pass_fds = ()
    master = None
    if stdout_mode == "pty":
        master, slave = pty.openpty()
        stdout = slave
    elif stdout_mode == "devnull":
        stdout = subprocess.DEVNULL
    else:
        stdout = None
    preexec = None
    if stdin_mode == "closed" or stdout_mode == "closed":
        def preexec():
            if stdin_mode == "closed":
                os.close(0)
            if stdout_mode == "closed":
                os.close(1)
    proc = subprocess.Popen([wine, exe, *args], stdin=stdin, stdout=stdout, stderr=subprocess.DEVNULL,
                            preexec_fn=preexec, start_new_session=True, pass_fds=pass_fds)
    if stdin_mode == "pipe":
        try:
            proc.stdin.write(data)
            proc.stdin.close()
        except BrokenPipeError:
            pass
    try:
        code = proc.wait(TIMEOUT)
    except subprocess.TimeoutExpired:
        os.killpg(proc.pid, 9)
        proc.wait()
        return None
    finally:
        if master is not None:
            os.close(slave)
            os.close(master)
    return code


def piped(name, stdin, lines, code, args=()):
    return dict(name=name, kind="piped", stdin=stdin, lines=lines, code=code, args=list(args))


def raw(name, stdin_mode, stdout_mode, code, data=b"", args=()):
    return dict(name=name, kind="raw", stdin_mode=stdin_mode, stdout_mode=stdout_mode, data=data, code=code,
                args=list(args))


garbage = bytes(random.Random(7).randrange(256) for _ in range(20000))
garbage = b"\x01" + garbage.replace(b"\n", b"").replace(b"\r", b"")  # one long line, never https

ROWS = [
    piped("megabyte without line feed", b"a" * (1 << 20), [b"BLOCKED "], 11),
    piped("megabyte address without line feed", b"https://checkout.stripe.com/" + b"a" * (1 << 20), **NO_RUNTIME),
    piped("binary garbage", garbage, [b"BLOCKED "], 11),
    piped("NUL in front", b"\x00https://checkout.stripe.com/\n", [b"BLOCKED "], 11),
    piped("NUL inside the host", b"https://a\x00.stripe.com/\n", [b"BLOCKED a\x00.stripe.com"], 11),
    piped("invalid UTF-8 in a refused host", b"https://\xff\xfe.example/\n",
          [b"BLOCKED \xef\xbf\xbd\xef\xbf\xbd.example"], 11),
    piped("truncated UTF-8 sequence", b"https://\xc3.example/\n", [b"BLOCKED \xef\xbf\xbd.example"], 11),
    piped("byte-order mark", b"\xef\xbb\xbfhttps://checkout.stripe.com/\n", [b"BLOCKED "], 11),
    piped("backslash", b"https://evil.example\\.stripe.com/\n", [b"BLOCKED evil.example\\.stripe.com"], 11),
    raw("no standard input", "closed", "devnull", 12),
    raw("standard output closed, accepted start", "pipe", "closed", 14, b"https://checkout.stripe.com/\n"),
    raw("standard output closed, refused start", "pipe", "closed", 11, b"http://evil.example/\n"),
    raw("standard output closed, bad options", "pipe", "closed", 12, b"https://stripe.com/\n", ["--x"]),
    raw("standard output a terminal, accepted start", "pipe", "pty", 14, b"https://checkout.stripe.com/\n"),
    raw("standard output a terminal, refused start", "pipe", "pty", 11, b"https://evil.example/\n"),
    raw("standard output not redirected", "pipe", "inherit", 11, b"https://evil.example/\n"),
]

# Random command lines: names, near-names and junk in random order. A list of valid pairs starts (and
# finds no runtime); anything else is a bad launch. Never a crash, never another code.
NAMES = ["--title", "--parent", "--auto-close-ms"]
JUNK = ["", "-", "--", "--TITLE", "--title=x", "-t", "x", "1,2,3,4", "--parent ", "\u00e9", "1e309", "-1",
        "99999999999", "nan,nan,nan,nan", "--auto-close-ms\t", "https://checkout.stripe.com/", "a b", "\"q\""]
rng = random.Random(11)
for n in range(200):
    args = [rng.choice(NAMES + JUNK) for _ in range(rng.randrange(0, 7))]
    valid = len(args) % 2 == 0 and all(args[i] in NAMES for i in range(0, len(args), 2))
    # An empty argument cannot pass through a command line unchanged under every quoting; keep them valid.
    if any(a == "" for a in args):
        continue
    ROWS.append(piped(f"random command line {n}: {args!r}", b"https://checkout.stripe.com/\n", args=args,
                      **(NO_RUNTIME if valid else BAD_COMMAND_LINE)))


def run_row(row):
    if row["kind"] == "piped":
        return compare(run_checkout(wine, exe, row["args"], row["stdin"], timeout=TIMEOUT), row["lines"], row["code"])
    code = run_raw(row["args"], row["stdin_mode"], row["stdout_mode"], row["data"])
    if code is None:
        return ["timed out"]
    return [] if code == row["code"] else [f"exit code {code}, expected {row['code']}"]


check_rows(ROWS, run_row)

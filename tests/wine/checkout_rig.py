"""Runs the real checkout program under Wine the way a parent application does: arguments on the command
line, the start address on standard input, status lines read from standard output as they come, and the
exit code at the end. Shared by the table-driven black-box suites."""

import atexit
import dataclasses
import fcntl
import json
import os
import re
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time


ENDINGS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "state", "endings.json")


def ending(name):
    """The lines (as bytes) and exit code of the checkout's ending `name`, as the endings table
    (state/endings.json) gives them: a row's `lines` and `code`. Only rows whose lines carry no field to fill."""
    with open(ENDINGS, encoding="utf-8") as table:
        rows = {row["name"]: row for row in json.load(table)["endings"]}
    row = rows[name]
    if any("{" in line for line in row["lines"]):
        raise ValueError(f"the ending {name!r} has fields to fill in its lines")
    return dict(lines=[line.encode() for line in row["lines"]], code=row["code"])


@dataclasses.dataclass
class Run:
    lines: list  # status lines as bytes, without their line feeds
    exit_code: int
    raw: bytes
    timed_out: bool
    wine_said: str = ""  # the end of Wine's standard error, for explaining a failure


def program_beside_standin(work, exe, standin):
    """Empties `work` and puts the program there with the stand-in beside it as WebView2Loader.dll, as a shipped
    program carries Microsoft's loader; gives the program's path."""
    folder = os.path.join(work, "program")
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(folder)
    program = os.path.join(folder, "quillmoor-checkout.exe")
    shutil.copy(exe, program)
    shutil.copy(standin, os.path.join(folder, "WebView2Loader.dll"))
    return program


def run_checkout(wine, exe, args=(), stdin=b"", env=None, timeout=60.0, cwd=None, on_line=None):
    """Starts the program, writes `stdin` (None leaves standard input open and unwritten), and collects its
    output until it exits. Only standard output is read: helper processes that Wine starts can inherit the
    pipes and keep them open after the program itself has ended; standard error goes to a file, which
    nobody waits on, so a failing row can say what Wine said."""
    full_env = dict(os.environ)
    if env:
        full_env.update(env)
    errors = tempfile.TemporaryFile()
    proc = subprocess.Popen(
        [wine, exe, *args],
        stdin=subprocess.PIPE,
        stdout=subprocess.PIPE,
        stderr=errors,
        env=full_env,
        cwd=cwd,
        start_new_session=True,
    )
    if stdin is not None:
        try:
            proc.stdin.write(stdin)
            proc.stdin.close()
        except BrokenPipeError:
            pass
    fd = proc.stdout.fileno()
    fcntl.fcntl(fd, fcntl.F_SETFL, fcntl.fcntl(fd, fcntl.F_GETFL) | os.O_NONBLOCK)
    raw = b""
    seen = 0
    deadline = time.monotonic() + timeout
    timed_out = False

    def drain():
        nonlocal raw
        while True:
            try:
                chunk = os.read(fd, 65536)
            except BlockingIOError:
                return
            if not chunk:
                return
            raw += chunk

    while proc.poll() is None:
        if time.monotonic() > deadline:
            timed_out = True
            os.killpg(proc.pid, signal.SIGKILL)
            proc.wait()
            break
        select.select([fd], [], [], 0.05)
        drain()
        if on_line is not None:
            complete = raw.split(b"\n")[:-1]
            for line in complete[seen:]:
                on_line(line, proc)
            seen = len(complete)
    drain()
    if stdin is None and proc.stdin:
        proc.stdin.close()
    proc.stdout.close()
    errors.seek(0)
    wine_said = errors.read()[-2000:].decode("utf-8", "replace").strip()
    errors.close()
    return Run(lines=raw.split(b"\n")[:-1] if raw.endswith(b"\n") else raw.split(b"\n"),
               exit_code=proc.returncode, raw=raw, timed_out=timed_out, wine_said=wine_said)


def probe_once_traced(wine, probe, trace_file, marker, title, commands, done):
    """Waits for `marker` in the stand-in's trace, then has the probe act on the window of `title`, one
    command after the other, each first written into the trace as "probe <command>" so that a check can tell
    what the program did after it."""
    def act():
        deadline = time.monotonic() + 30
        while time.monotonic() < deadline and not done.is_set():
            if os.path.exists(trace_file) and marker in open(trace_file, encoding="utf-8").read():
                for command in commands:
                    with open(trace_file, "a", encoding="utf-8") as trace:
                        trace.write(f"probe {command}\n")
                    # A handler may be running now, on the window's thread: the probe's message waits for it.
                    subprocess.run([wine, probe, command, title], stdin=subprocess.DEVNULL, capture_output=True,
                                   timeout=60)
                return
            time.sleep(0.05)
    thread = threading.Thread(target=act)
    thread.start()
    return thread


class WineSession:
    """A session of the test's own for a Wine prefix (scripts/wine-session): the display, the user's or a private
    one, and the prefix's server. Stopped when the test ends, with everything that ran there; a stop that leaves
    something running fails the test."""

    SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "wine-session")

    def __init__(self, prefix, private=False):
        self.prefix = prefix
        started = subprocess.run([self.SCRIPT, "start", prefix, *(["--private"] if private else [])],
                                 stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, check=True, timeout=600)
        self.display = started.stdout.decode().strip()
        atexit.register(self.stop)

    def stop(self):
        stopped = subprocess.run([self.SCRIPT, "stop", self.prefix], stdin=subprocess.DEVNULL, timeout=120)
        if stopped.returncode != 0:
            print(f"FAIL the Wine session of {self.prefix} did not stop cleanly")
            sys.stdout.flush()
            os._exit(1)


def check_rows(rows, run_row):
    """Runs every row, prints one verdict line per row, and exits non-zero if any failed. `run_row` returns a
    list of complaint strings (empty when the row passed)."""
    failed = 0
    # QUILLMOOR_ROWS (a regular expression) picks rows by name when working on a few.
    chosen = re.compile(os.environ.get("QUILLMOOR_ROWS", ""))
    rows = [row for row in rows if chosen.search(row["name"])]
    if not rows:
        print(f"FAIL no row's name matches QUILLMOOR_ROWS={os.environ.get('QUILLMOOR_ROWS', '')!r}")
        sys.exit(1)
    for row in rows:
        complaints = run_row(row)
        if complaints:
            failed += 1
            print(f"FAIL {row['name']}")
            for complaint in complaints:
                print(f"     {complaint}")
        else:
            print(f"ok   {row['name']}")
        sys.stdout.flush()
    print(f"{len(rows) - failed} passed, {failed} failed")
    sys.exit(1 if failed else 0)


def compare(run, expected_lines, expected_code):
    complaints = []
    if run.timed_out:
        complaints.append("timed out")
    if run.lines != expected_lines and not (run.raw == b"" and expected_lines == []):
        complaints.append(f"lines {run.lines!r}, expected {expected_lines!r}")
    if run.exit_code != expected_code:
        complaints.append(f"exit code {run.exit_code}, expected {expected_code}")
    return with_wine_said(run, complaints)


def with_wine_said(run, complaints):
    """Adds what Wine wrote on standard error to a failing row's complaints: often the only sign of why a
    program never started."""
    if complaints and run.wine_said:
        complaints.append("standard error: " + run.wine_said.replace("\n", "\n     "))
    return complaints

"""The prepared start end to end on the stand-in runtime: the checkout started with --prepare-ms before its
parent has the start address, its browser brought up in a hidden window, and every ending of such a checkout,
read as a parent application reads them and, where the order of calls matters, from the stand-in's trace.

Arguments: wine-run, the program, the stand-in WebView2Loader.dll, a work folder, the probe."""

import json
import os
import subprocess
import sys
import threading
import time

from checkout_rig import check_rows, ending, probe_once_traced, program_beside_standin, run_checkout
from trace_checks import check_trace_count, check_trace_lacks, check_trace_order, judge
from window_common import expected_window

wine, exe, standin, work, probe = (os.path.abspath(a) for a in sys.argv[1:6])
START = "https://checkout.stripe.com/c/pay/cs_test_1"

PROGRAM = program_beside_standin(work, exe, standin)

PAID = [b"READY", b"LOADED", b"COMPLETED"]
PAY = f"web {START} load\non {START} after 0 script https://quillmoor.com/thanks?session=cs_test_1\n"
# A Windows-like start-up: the environment and the controller each take their time.
SLOW_START = "delay environment 400\ndelay controller 400\n"
PREPARED = ["--prepare-ms", "20000"]
# What a failed browser writes: the same whatever ends it (a close in the second after, or a browser not brought
# back after READY).
FAILED = ending("start-up given up after READY")["lines"]
# What the rig writes into the trace when it writes the address, so a check can tell what came after it.
WROTE = r"rig wrote the address"

# The view is told it is not visible before anything else of it, and only after the window has shown that it
# is, then placed again and told where its window is, in that order.
HIDDEN_FIRST = check_trace_order(r"call Controller\.get_CoreWebView2",
                                 r"call Controller\.put_IsVisible value=0 windowShown=0",
                                 r"call Controller\.put_ZoomFactor zoom=0\.7")
SHOWN_IN_ORDER = check_trace_order(WROTE, rf"call WebView\.Navigate uri={START}",
                                   r"call Controller\.put_IsVisible value=1 windowShown=1",
                                   r"call Controller\.put_Bounds .*",
                                   r"call Controller\.NotifyParentWindowPositionChanged")
NEVER_SHOWN = check_trace_lacks(r"call Controller\.put_IsVisible value=1 .*")


def windows_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def slug(text):
    return "".join(c if c.isalnum() else "-" for c in text)[:60]


ROWS = [
    dict(name="the address after READY: shown only then, the page opened at once, paid",
         inline=SLOW_START + PAY, write="ready", lines=PAID, code=10,
         checks=[HIDDEN_FIRST, SHOWN_IN_ORDER, check_trace_count(r"call WebView\.NavigateToString .*", 1)]),
    dict(name="the address before READY: shown at once, the page opened once the loading page is up, paid",
         inline=SLOW_START + PAY, write="now", lines=PAID, code=10,
         checks=[check_trace_order(WROTE, r"call WebView\.NavigateToString .*",
                                   r"event NavigationCompleted id=1 .*", rf"call WebView\.Navigate uri={START}")]),
    dict(name="the address refused: BLOCKED with its host, 11, never shown",
         inline=SLOW_START + PAY, write="ready", address="https://evil.example/pay",
         lines=[b"READY", b"BLOCKED evil.example"], code=11, checks=[NEVER_SHOWN]),
    dict(name="the input closed with no address: 12 and nothing more, never shown",
         inline=PAY, write="close", lines=[b"READY"], code=12, checks=[NEVER_SHOWN]),
    dict(name="no address within the limit: 12 and nothing more, never shown",
         inline=PAY, write="never", args=["--prepare-ms", "2500"], lines=[b"READY"], code=12, checks=[NEVER_SHOWN]),
    dict(name="the parent cancels with the close message: CLOSED, 0, never shown",
         inline=PAY, write="never", cancel=True, lines=[b"READY", b"CLOSED"], code=0, checks=[NEVER_SHOWN]),
    dict(name="the session ends while prepared: CLOSED, 0, never shown",
         inline=PAY + "session-end quit\non data:* after 200 desktop query-end-session\n"
                      "on data:* after 300 desktop end-session 1\n",
         write="never", lines=[b"READY", b"CLOSED"], code=0, checks=[NEVER_SHOWN],
         # The session ends a moment after READY: on a busy machine the probe would come after the window has
         # gone. The trace says it never showed.
         look_at_ready=False),
    dict(name="no runtime: NORUNTIME after the retries, 14, never shown",
         inline="environment fail 0x80004005\n", write="never", lines=[b"NORUNTIME"], code=14,
         checks=[check_trace_count(r"attempt Environment .*", 5), NEVER_SHOWN]),
    # A runtime updated underneath a checkout that waits: its browser exits while nothing shows.
    dict(name="the browser exits while hidden: started again quietly, READY once, then paid",
         inline=PAY + "browser exits 200 1\n", write="ready", write_after=1.5, lines=PAID, code=10,
         checks=[check_trace_order(r"event BrowserExited", r"event ProcessFailed kind=0", r"call Controller\.Close",
                                   r"attempt Controller number=2 outcome=ok", WROTE,
                                   r"call Controller\.put_IsVisible value=1 windowShown=1"),
                 check_trace_count(r"attempt Controller .*", 2)]),
    # After READY the runtime is known to work: a browser that cannot be brought back is a failed browser.
    dict(name="the browser exits while hidden every time after READY: a failed browser after the retries, 11",
         inline=PAY + "browser exits 100\n", write="never", lines=[b"READY", *FAILED], code=11,
         checks=[check_trace_count(r"attempt Controller .*", 5), NEVER_SHOWN]),
    # Windows asks whether the session may end while the start-up fails, and nothing ends it yet (another
    # program holds the end up): the start-up given up is the session's end.
    dict(name="set-up refused for good by dying views, the session's end asked meanwhile: CLOSED, 0",
         inline="call add_AcceleratorKeyPressed refuse 0x8007139F\n" + PAY, write="never",
         query=r"refuse Controller.add_AcceleratorKeyPressed number=1 ", lines=[b"CLOSED"], code=0,
         checks=[check_trace_count(r"attempt Controller .*", 5), NEVER_SHOWN,
                 check_trace_order(r"probe query-end-session", r"attempt Controller number=5 outcome=ok")]),
    # The parent's own window named by its handle: the hidden window is placed over it at the start, and the
    # parent moves (and changes size) while the checkout waits for its address; the window shows over the
    # parent where it is then. Closed by the parent once it is seen.
    dict(name="the parent window moved before the address: shown over its new place",
         inline=f"web {START} load\n", write="ready", parent_window=([200, 100, 1000, 800], [700, 250, 1000, 700]),
         lines=[b"READY", b"LOADED", b"CLOSED"], code=0,
         checks=[SHOWN_IN_ORDER]),
    # Once shown, a dead browser is the customer's failed checkout, as in an ordinary start.
    dict(name="the browser exits after the window showed: a failed load, 11",
         inline=f"web {START} load\non {START} after 100 process-failed browser-process-exited\n",
         write="ready", lines=[b"READY", b"LOADED", *FAILED], code=11),
]


def describe(title):
    said = subprocess.run([wine, probe, "describe", title], stdin=subprocess.DEVNULL, capture_output=True,
                          timeout=60)
    try:
        return json.loads(said.stdout.decode("utf-8", "replace").strip().splitlines()[-1])
    except (ValueError, IndexError):
        return None


def probe_json(*args):
    said = subprocess.run([wine, probe, *args], stdin=subprocess.DEVNULL, capture_output=True, timeout=60)
    return json.loads(said.stdout.decode("utf-8", "replace").strip().splitlines()[-1])


def parent_window(rect):
    """A parent application's window of the probe's at `rect`, kept until the probe's input is closed: the
    probe's process and the window's handle in decimal (None when the probe made none)."""
    holder = subprocess.Popen([wine, probe, "parent", *map(str, rect)], stdin=subprocess.PIPE,
                              stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, start_new_session=True)
    said = holder.stdout.readline().decode().split()
    return holder, (said[0] if len(said) == 2 else None)


def check_over_parent(title, parent, shown, complaints):
    """The window is where the checkout's arithmetic puts it over `parent`, shown or still hidden."""
    m = probe_json("metrics")
    _, given, _ = expected_window(parent, m["dpi"] / 96.0, m)
    seen = describe(title)
    if seen is None or seen.get("rect") != given or seen.get("visible") is not shown:
        state = "shown" if shown else "hidden"
        complaints.append(f"window {seen and seen.get('rect')} (visible {seen and seen.get('visible')}), expected "
                          f"{state} at {given}, over the parent at {parent}")


def run_row(row):
    base = os.path.join(work, slug(row["name"]))
    scenario, trace_file = base + ".scn", base + ".trace"
    open(scenario, "w", encoding="utf-8").write(row["inline"])
    env = {"QUILLMOOR_STANDIN_SCENARIO": windows_path(scenario), "QUILLMOOR_STANDIN_TRACE": windows_path(trace_file)}
    title = "Prepared " + slug(row["name"])[:40]
    args = [*row.get("args", PREPARED), "--title", title]
    address = (row.get("address", START) + "\n").encode()
    complaints = []
    helpers = []

    def mark(text):
        with open(trace_file, "a", encoding="utf-8") as trace:
            trace.write(text + "\n")

    def write(proc):
        mark("rig wrote the address")
        try:
            proc.stdin.write(address)
            proc.stdin.flush()
        except BrokenPipeError:
            pass

    def at_ready(proc):
        # Prepared and waiting for its address: the window exists, hidden.
        if row["write"] != "now" and row.get("look_at_ready", True):
            seen = describe(title)
            if seen is None or seen.get("visible") is not False:
                complaints.append(f"at READY the window is not there hidden: {seen!r}")
        if "parent_window" in row:
            check_over_parent(title, row["parent_window"][0], False, complaints)
            moved = subprocess.run([wine, probe, "place", handle, *map(str, row["parent_window"][1])],
                                   stdin=subprocess.DEVNULL, capture_output=True, timeout=60)
            if moved.returncode != 0:
                complaints.append(f"the probe could not move the parent window: {moved.returncode}")
        if row["write"] == "ready":
            time.sleep(row.get("write_after", 0))
            write(proc)
        elif row["write"] == "close":
            proc.stdin.close()
        if row.get("cancel"):
            mark("rig closes the window")
            subprocess.run([wine, probe, "close", title], stdin=subprocess.DEVNULL, capture_output=True, timeout=60)

    def at_loaded():
        check_over_parent(title, row["parent_window"][1], True, complaints)
        mark("rig closes the window")
        subprocess.run([wine, probe, "close", title], stdin=subprocess.DEVNULL, capture_output=True, timeout=60)

    def on_line(line, proc):
        if line == b"READY":
            helper = threading.Thread(target=at_ready, args=(proc,))
            helper.start()
            helpers.append(helper)
        if line == b"LOADED" and "parent_window" in row:
            helper = threading.Thread(target=at_loaded)
            helper.start()
            helpers.append(helper)

    holder, handle = None, None
    if "parent_window" in row:
        holder, handle = parent_window(row["parent_window"][0])
        if handle is None:
            holder.stdin.close()
            holder.wait(timeout=60)
            return ["the probe made no parent window"]
        args += ["--parent-window", handle]
    stdin = address if row["write"] == "now" else None

    if stdin is not None:
        mark("rig wrote the address")
    done = threading.Event()
    if "query" in row:
        helpers.append(probe_once_traced(wine, probe, trace_file, "\n" + row["query"], title, ["query-end-session"],
                                         done))
    try:
        run = run_checkout(wine, PROGRAM, args, stdin, env=env, timeout=60, cwd=work, on_line=on_line)
    finally:
        done.set()
        for helper in helpers:
            helper.join()
        if holder is not None:
            holder.stdin.close()
            holder.wait(timeout=60)
    return judge(run, row, trace_file, complaints)


check_rows(ROWS, run_row)

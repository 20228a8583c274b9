"""A checkout on a real Chromium whose processes fail under it: the page's renderer, Chromium itself or the
bridge killed by their process ids in the middle of a checkout end it as a failed load; a page stuck in a
script loop leaves the window the customer's to close; a cross-origin frame's renderer killed leaves the
checkout going. The rows run through road_table.py like the roads; after the last one, nothing of the runs
may be left running (the prefix's stop check, and no process of the suite's browsers or bridges).

usage: failures_test.py <scripts/chromium-checkout> <work folder>"""

import ctypes
import glob
import os
import re
import signal
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import real_rig as rig  # noqa: E402
from road_table import (READY_LOADED, click, close_button, escape_closes, main,  # noqa: E402
                        refusals_in_both_timings, showing)

WORK = os.path.abspath(sys.argv[2]) if len(sys.argv) > 2 else ""
FAILED = [b"FAILCODE unknown", b"LOADFAIL web error 0", b"CLOSED"]


def processes():
    """Every process's id, parent's id and arguments, read from /proc."""
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat", "rb") as stat:
                parent = int(stat.read().rsplit(b")", 1)[1].split()[1])
            with open(f"/proc/{entry}/cmdline", "rb") as cmdline:
                args = [a.decode(errors="replace") for a in cmdline.read().split(b"\0") if a]
        except (OSError, IndexError, ValueError):
            continue
        found.append((int(entry), parent, args))
    return found


def ours(args):
    """A process of this suite's runs: a browser or bridge whose folder is under the suite's work folder."""
    return any(arg.startswith(WORK + "/") or arg.startswith("--user-data-dir=" + WORK + "/") for arg in args)


def browser_pid():
    found = [pid for pid, _, args in processes()
             if ours(args) and "--remote-debugging-pipe" in args and not any(a.startswith("--type=") for a in args)]
    if len(found) != 1:
        raise RuntimeError(f"expected one browser of the row, found {found}")
    return found[0]


def bridge_pid():
    found = [pid for pid, _, args in processes()
             if ours(args) and any(a.endswith("/chromium/bridge.py") for a in args)]
    if len(found) != 1:
        raise RuntimeError(f"expected one bridge of the row, found {found}")
    return found[0]


def renderers():
    """The renderer processes of the row's browser (its descendants with --type=renderer), with their
    resident sizes in bytes."""
    table = processes()
    children = {}
    for pid, parent, _ in table:
        children.setdefault(parent, []).append(pid)
    family, todo = set(), [browser_pid()]
    while todo:
        pid = todo.pop()
        family.add(pid)
        todo += children.get(pid, [])
    found = []
    for pid, _, args in table:
        # A renderer writes its arguments over as one text (its process title).
        if pid in family and "--type=renderer" in " ".join(args).split():
            try:
                with open(f"/proc/{pid}/statm") as statm:
                    found.append((int(statm.read().split()[1]) * os.sysconf("SC_PAGE_SIZE"), pid))
            except OSError:
                pass
    return found


def kill(what):
    def step(world, offset):
        pid = what()
        os.kill(pid, signal.SIGKILL)
        return []
    return step


def heaviest_renderer():
    """The renderer of the heavy document: by far the largest."""
    found = sorted(renderers(), reverse=True)
    if not found or (len(found) > 1 and found[0][0] < found[1][0] + (128 << 20)):
        raise RuntimeError(f"no renderer stands out by its size: {found}")
    return found[0][1]


def bridge_log():
    logs = glob.glob(os.path.join(WORK, "row*", "bridge", "bridge.log"))
    return max(logs, key=os.path.getmtime) if logs else None


def bridge_said(pattern, limit=60.0):
    """Waits until the running row's bridge has said a line matching `pattern` (to the view or to itself)."""
    def step(world, offset):
        deadline = time.monotonic() + limit
        while time.monotonic() < deadline:
            log = bridge_log()
            if log and any(re.fullmatch(pattern, line.split(" ", 1)[-1])
                           for line in open(log, encoding="utf-8").read().splitlines()):
                return []
            time.sleep(0.2)
        return [f"the bridge never said {pattern!r}"]
    return step


# A window manager's close box: it asks the window to close with WM_DELETE_WINDOW (ICCCM), and Wine hands
# the window the system menu's Close.
class ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]


class XEvent(ctypes.Union):
    _fields_ = [("client", ClientMessage), ("pad", ctypes.c_long * 24)]


def close_box(world, offset):
    window = int(rig.find_window(rig.CHECKOUT_TITLE))
    x11 = ctypes.CDLL("libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.POINTER(XEvent)]
    x11.XFlush.argtypes = x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    display = x11.XOpenDisplay(None)
    if not display:
        return ["cannot open the display"]
    event = XEvent()
    event.client.type = 33  # ClientMessage
    event.client.window = window
    event.client.message_type = x11.XInternAtom(display, b"WM_PROTOCOLS", 0)
    event.client.format = 32
    event.client.data[0] = x11.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
    event.client.data[1] = 0  # CurrentTime
    x11.XSendEvent(display, window, 0, 0, ctypes.byref(event))
    x11.XFlush(display)
    x11.XCloseDisplay(display)
    return []


PAY = "https://checkout.stripe.com/c/pay/cs_test_1"
UNRESPONSIVE = r"to-view processfailed 2"

ROWS = [
    dict(name="the page's renderer killed in the middle of a checkout: a failed load",
         start="https://checkout.stripe.com/c/pay/heavy",
         steps=[showing("Stripe Checkout: heavy"), kill(heaviest_renderer)],
         lines=READY_LOADED + FAILED, code=11, bridge_says=[r"to-view processfailed 1"]),
    dict(name="Chromium killed in the middle of a checkout: a failed load", start=PAY,
         steps=[showing("Stripe Checkout"), kill(browser_pid)], lines=READY_LOADED + FAILED, code=11),
    dict(name="the bridge killed in the middle of a checkout: a failed load", start=PAY,
         steps=[showing("Stripe Checkout"), kill(bridge_pid)], lines=READY_LOADED + FAILED, code=11),
    # The page hangs: the renderer answers nothing, and says so again and again; the window is the host's.
    dict(name="a page stuck in a script loop: the Close button still closes",
         start="https://checkout.stripe.com/c/pay/stuck", steps=[bridge_said(UNRESPONSIVE), close_button],
         lines=READY_LOADED + [b"CLOSED"], code=0, bridge_says=[UNRESPONSIVE]),
    dict(name="a page stuck in a script loop: the close box still closes",
         start="https://checkout.stripe.com/c/pay/stuck", steps=[bridge_said(UNRESPONSIVE), close_box],
         lines=READY_LOADED + [b"CLOSED"], code=0, bridge_says=[UNRESPONSIVE]),
    # The page hears no key, but Chromium's window does.
    dict(name="a page stuck in a script loop: Escape still closes",
         start="https://checkout.stripe.com/c/pay/stuck",
         steps=[bridge_said(UNRESPONSIVE), escape_closes(r"Stripe Checkout: stuck.*")],
         lines=READY_LOADED + [b"CLOSED"], code=0, bridge_says=[UNRESPONSIVE, r"key 0 27 heard on the x window"]),
    # A start address the checkout's split accepts (a subdomain of the provider's) but Chromium cannot parse: a
    # label "xn--" whose rest is no punycode. The view refuses to open it, and the checkout ends as a failed load
    # rather than show its loading page until the customer gives up.
    dict(name="a start address Chromium cannot parse: a failed load, not a loading page for ever",
         start="https://xn--a\u00e9.stripe.com/c/pay", lines=[b"READY"] + FAILED, code=11,
         bridge_says=[r"to-view navigate invalid"], bridge_lacks=[r"to-view starting .*xn--"]),
    # The issuer's frame runs in a renderer of its own; its end is the frame's, and the page pays on.
    dict(name="a cross-origin frame's renderer killed: the checkout goes on and is paid",
         start="https://checkout.stripe.com/c/pay/framed",
         steps=[showing("Stripe Checkout: framed"), kill(heaviest_renderer),
                bridge_said(r"to-view processfailed 3"), click("Stripe Checkout: framed", 0.75)],
         lines=READY_LOADED + [b"COMPLETED"], code=10,
         bridge_says=[r"to-view processfailed 3"], bridge_lacks=[r"to-view processfailed 1"]),
]


def left_running():
    """Browsers and bridges of the suite's rows still running: each row's run stops its own."""
    return [" ".join(args)[:200] for _, _, args in processes() if ours(args)]


if __name__ == "__main__":
    # A row that refuses a navigation runs in the Windows timing too, as the roads' do.
    failed = main(refusals_in_both_timings(ROWS))
    for process in left_running():
        print("FAIL still running after the suite: " + process)
        failed = 1
    sys.exit(failed)

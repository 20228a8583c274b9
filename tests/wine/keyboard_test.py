"""The checkout with the keyboard alone, on the stand-in runtime, under a real window manager (activation is its
job): the page has the keys from the first moment and after every return to the window, Tab runs from the page
to the Close button and back, Enter and Space press Close; a screen reader reads the window, the Close button
and the footer's text. Real X input throughout (xdotool), and no click anywhere.

Arguments: wine-run, the program, the stand-in WebView2Loader.dll, the probe, a Wine prefix, a work folder."""

import json
import os
import re
import shutil
import subprocess
import sys
import threading
import time

from checkout_rig import check_rows, compare, run_checkout
from window_common import Rig, WindowManager, xdotool

wine, exe, standin, probe, prefix, work = (os.path.abspath(a) for a in sys.argv[1:7])
SCENARIO = os.path.join(os.path.dirname(os.path.abspath(__file__)), "scenarios", "keyboard.scn")
START = b"https://checkout.stripe.com/c/pay/cs_test_1\n"
EMAIL = "customer@example.com"
# A safety net only: every row ends the checkout long before this.
SAFETY = ["--auto-close-ms", "90000"]

shutil.rmtree(work, ignore_errors=True)
os.makedirs(os.path.join(work, "program"))
PROGRAM = os.path.join(work, "program", "quillmoor-checkout.exe")
shutil.copy(exe, PROGRAM)
shutil.copy(standin, os.path.join(work, "program", "WebView2Loader.dll"))

rig = Rig(wine, PROGRAM, probe, prefix)
window_manager = WindowManager(rig.session.display)


class Checkout:
    """The checkout started in the background as a parent starts it, its status lines watched as they come.
    Prepared, it is started before its address, which is written once it says READY: its window shows only
    then."""

    def __init__(self, title, prepared=False):
        self.title = title
        self.trace = os.path.join(work, f"{title}.trace")
        self.seen = []
        self.loaded = threading.Event()
        env = dict(rig.env, QUILLMOOR_STANDIN_SCENARIO=SCENARIO, QUILLMOOR_STANDIN_TRACE=self.trace)

        def on_line(line, proc):
            self.seen.append(line)
            if line == b"LOADED":
                self.loaded.set()
            if prepared and line == b"READY":
                proc.stdin.write(START)
                proc.stdin.close()

        def run():
            args = ["--title", title, *SAFETY, *(["--prepare-ms", "20000"] if prepared else [])]
            self.run = run_checkout(wine, PROGRAM, args, None if prepared else START, env=env, timeout=120,
                                    on_line=on_line)
            self.loaded.set()

        self.thread = threading.Thread(target=run)
        self.thread.start()

    def wait_loaded(self):
        return self.loaded.wait(60) and b"LOADED" in self.seen

    def finish(self):
        self.thread.join()
        return self.run

    def trace_lines(self):
        try:
            return open(self.trace, encoding="utf-8", errors="replace").read().splitlines()
        except FileNotFoundError:
            return []


def keys(*names):
    for name in names:
        xdotool("key", "--delay", "60", name)


def type_text(text):
    xdotool("type", "--delay", "40", text)


def focus_id():
    window = rig.describe()
    return window and window["focusId"]


def wait_for(condition, what):
    for _ in range(100):
        if condition():
            return []
        time.sleep(0.1)
    return [f"never: {what}"]


def away_and_back(checkout):
    """Another window takes the foreground, then the customer comes back to the checkout, as through the taskbar."""
    other = subprocess.Popen(["xmessage", "-title", "Another window", "another window"],
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        complaints = wait_for(lambda: window_manager.activate("Another window"), "the other window came up")
        complaints += wait_for(lambda: rig.describe() and not rig.describe()["foreground"],
                               "the checkout lost the foreground")
        complaints += wait_for(lambda: window_manager.activate(checkout.title), "the checkout came back")
        complaints += wait_for(lambda: rig.describe() and rig.describe()["foreground"],
                               "the checkout is the foreground window again")
        return complaints
    finally:
        other.kill()
        other.wait()


def sent_email(checkout):
    wanted = re.escape("https://checkout.stripe.com/c/pay/cs_test_1/confirm?email=" +
                       EMAIL.replace("@", "%40"))
    if any(re.search(wanted, line) for line in checkout.trace_lines()):
        return []
    return [f"the typed address never reached the provider (no navigation to {wanted})"]


# Each road: what the customer's keys do once the page has loaded; then the lines and the exit code.
def type_and_send(checkout):
    type_text(EMAIL)
    keys("Return")
    return []


def tab_to_close_enter(checkout):
    keys("Tab", "Tab")  # the field, then the link, then out of the page
    complaints = wait_for(lambda: focus_id() == 1, "the Close button took the focus")
    keys("Return")
    return complaints


def shift_tab_to_close_space(checkout):
    keys("shift+Tab")
    complaints = wait_for(lambda: focus_id() == 1, "the Close button took the focus")
    keys("space")
    return complaints


def close_then_page_again(checkout):
    """Tab from Close goes into the page at its first element: the field, which then takes the address."""
    keys("shift+Tab")
    complaints = wait_for(lambda: focus_id() == 1, "the Close button took the focus")
    keys("Tab")
    complaints += wait_for(lambda: focus_id() not in (1, "host", None), "the page took the focus back")
    type_text(EMAIL)
    keys("Return")
    return complaints


def away_then_type(checkout):
    complaints = away_and_back(checkout)
    type_text(EMAIL)
    keys("Return")
    return complaints


def close_kept_across_away(checkout):
    keys("shift+Tab")
    complaints = wait_for(lambda: focus_id() == 1, "the Close button took the focus")
    complaints += away_and_back(checkout)
    complaints += wait_for(lambda: focus_id() == 1, "the Close button has the focus again")
    keys("Return")
    return complaints


def escape_in_page(checkout):
    keys("Escape")
    return []


ROADS = [
    dict(name="typed into the first field at once, sent with Enter", act=type_and_send,
         lines=[b"READY", b"LOADED", b"COMPLETED"], code=10, check=sent_email),
    # The view was made in the hidden window and told it is not visible; the window's activation comes
    # before the view is told it is visible again.
    dict(name="a prepared start: typed into the first field as the window shows, sent with Enter",
         act=type_and_send, prepared=True, lines=[b"READY", b"LOADED", b"COMPLETED"], code=10, check=sent_email),
    dict(name="Tab through the page to Close, Enter", act=tab_to_close_enter,
         lines=[b"READY", b"LOADED", b"CLOSED"], code=0),
    dict(name="Shift+Tab from the first field to Close, Space", act=shift_tab_to_close_space,
         lines=[b"READY", b"LOADED", b"CLOSED"], code=0),
    dict(name="Tab from Close back into the page's first field", act=close_then_page_again,
         lines=[b"READY", b"LOADED", b"COMPLETED"], code=10, check=sent_email),
    dict(name="another window and back: typing reaches the page", act=away_then_type,
         lines=[b"READY", b"LOADED", b"COMPLETED"], code=10, check=sent_email),
    dict(name="another window and back: Close keeps the focus", act=close_kept_across_away,
         lines=[b"READY", b"LOADED", b"CLOSED"], code=0),
    dict(name="Escape in the page", act=escape_in_page, lines=[b"READY", b"LOADED", b"CLOSED"], code=0),
]


def run_road(row):
    checkout = Checkout(f"Keyboard {ROADS.index(row)}", prepared=row.get("prepared", False))
    complaints = []
    if not checkout.wait_loaded():
        complaints.append("the page never loaded")
    else:
        time.sleep(0.3)  # the page's own first focus, which the stand-in gives right after the load
        complaints += row["act"](checkout)
    run = checkout.finish()
    complaints += compare(run, row["lines"], row["code"])
    if "check" in row:
        complaints += row["check"](checkout)
    return complaints


def run_screen_reader(row):
    """Names as the accessibility API gives them to a screen reader. Wine gives every control a generic role,
    so the role is shown but only the names are held to."""
    checkout = Checkout("Checkout for a screen reader")
    complaints = []
    if not checkout.wait_loaded():
        complaints.append("the page never loaded")
    else:
        result = rig.probe("accessible")
        read = json.loads(result.raw) if result.exit_code == 0 else None
        want = {"window": checkout.title, "close": "Close", "label": "Secure checkout by Stripe"}
        for part, name in want.items():
            got = read and read.get(part)
            if not got or got.get("name") != name:
                complaints.append(f"{part} reads as {got!r}, expected the name {name!r}")
    rig.probe("close")
    run = checkout.finish()
    return complaints + compare(run, [b"READY", b"LOADED", b"CLOSED"], 0)


SCREEN_READER = [dict(name="a screen reader reads the window, Close and the footer's text", run=run_screen_reader)]

try:
    check_rows(ROADS + SCREEN_READER, lambda row: row["run"](row) if "run" in row else run_road(row))
finally:
    window_manager.stop()

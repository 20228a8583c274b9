"""Every way of closing the host window, with real input where a person would use it (xdotool on the X
display) and messages where another program would (the probe): each ends the process with "CLOSED" and
exit code 0, except a quit message posted to the UI thread, which ends it with 0 and nothing written. Keys
other than Escape change nothing. Then the auto-close timer: "--auto-close-ms" above 0 closes, anything
else arms nothing."""

import sys
import time

from checkout_rig import check_rows, compare
from window_common import Rig, xdotool

wine, app, probe, prefix = sys.argv[1:5]
rig = Rig(wine, app, probe, prefix)

# A safety net only: every gesture row closes the window long before this.
SAFETY = ["--auto-close-ms", "120000"]


def screen_centre(window, control_id):
    control = next(c for c in window["children"] if c["id"] == control_id)
    left, top, right, bottom = control["rect"]
    ox, oy = window["clientOrigin"]
    return ox + (left + right) // 2, oy + (top + bottom) // 2


def x_window(title):
    """The X window Wine made for the checkout, found by its title as a person's tools would."""
    for _ in range(100):
        found = xdotool("search", "--name", f"^{title}$").stdout.split()
        if found:
            return found[0].decode()
        time.sleep(0.1)
    raise RuntimeError(f"no X window titled {title!r}")


def keys_to_window(title, *keys):
    xid = x_window(title)
    xdotool("windowfocus", "--sync", xid)
    for key in keys:
        xdotool("key", key)


def click_close(title, window):
    x, y = screen_centre(window, 1)
    xdotool("mousemove", "--sync", str(x), str(y), "click", "1")
    return []


def escape_on_host(title, window):
    if window["focusId"] != "host":
        return [f"focus on {window['focusId']!r} before Escape, expected the host window"]
    keys_to_window(title, "Escape")
    return []


def escape_on_button(title, window):
    # Holding the mouse button down on Close gives it the focus without clicking it.
    x, y = screen_centre(window, 1)
    xdotool("mousemove", "--sync", str(x), str(y), "mousedown", "1")
    focused = rig.describe()
    if focused is None or focused["focusId"] != 1:
        return [f"focus on {focused and focused['focusId']!r} with the button held, expected the Close button"]
    xdotool("key", "Escape")  # the button is released after the process has ended
    return []


def alt_f4(title, window):
    keys_to_window(title, "alt+F4")
    return []


def other_keys_then_close(title, window):
    """Letters, Enter, Space, Tab, function keys, Alt+Escape (Escape as a system key): none closes or moves
    anything. The window is looked at again (the probe's messages are handled after the keys already queued),
    and only then does Escape, through the same input path, close it."""
    keys_to_window(title, "a", "Return", "space", "Tab", "F5", "BackSpace", "Delete", "alt+Escape", "ctrl+w")
    complaints = []
    for _ in range(2):
        after = rig.describe()
        if after is None:
            return ["the window went away after keys other than Escape"]
    for field in ("rect", "client", "children", "style", "exStyle", "title"):
        if after[field] != window[field]:
            complaints.append(f"{field} changed to {after[field]!r} from {window[field]!r}")
    keys_to_window(title, "Escape")
    return complaints


def probe_says(command):
    def act(title, window):
        run = rig.probe(command)
        return [] if run.exit_code == 0 else [f"probe {command} ended with {run.exit_code}"]
    return act


GESTURES = [
    dict(name="click on the Close button", act=click_close, lines=[b"CLOSED"], code=0),
    dict(name="Escape with the host window focused", act=escape_on_host, lines=[b"CLOSED"], code=0),
    dict(name="Escape with the Close button focused", act=escape_on_button, lines=[b"CLOSED"], code=0),
    dict(name="Alt+F4", act=alt_f4, lines=[b"CLOSED"], code=0),
    dict(name="keys other than Escape change nothing", act=other_keys_then_close, lines=[b"CLOSED"], code=0),
    dict(name="WM_CLOSE from another program", act=probe_says("close"), lines=[b"CLOSED"], code=0),
    dict(name="system menu Close (SC_CLOSE)", act=probe_says("syscommand"), lines=[b"CLOSED"], code=0),
    dict(name="WM_QUIT posted to the UI thread", act=probe_says("quit"), lines=[], code=0),
]


def run_gesture(row):
    title = f"Gesture {GESTURES.index(row)}"
    finish = rig.start(["--title", title, *SAFETY], timeout=60)
    complaints = []
    try:
        if not rig.wait_for_window():
            complaints.append("no window appeared")
        else:
            window = rig.describe()
            complaints += row["act"](title, window)
    finally:
        run = finish()
        xdotool("mouseup", "1")
    return complaints + compare(run, row["lines"], row["code"])


# The timer rows: a period above 0 closes by itself; 0, negative or unreadable arms nothing, so the window is
# still there to be closed by another program.
TIMERS = [
    dict(name="auto-close 1 ms", value="1", timer=True),
    dict(name="auto-close 300 ms", value="300", timer=True),
    dict(name="auto-close 0", value="0", timer=False),
    dict(name="auto-close negative", value="-5", timer=False),
    dict(name="auto-close letters", value="abc", timer=False),
]


def run_timer(row):
    finish = rig.start(["--title", "Timer", "--auto-close-ms", row["value"]], timeout=60)
    complaints = []
    if not row["timer"]:
        if not rig.wait_for_window() or rig.describe() is None:
            complaints.append("the window did not stay up")
        rig.probe("close")
    run = finish()
    return complaints + compare(run, [b"CLOSED"], 0)


def run_row(row):
    return run_gesture(row) if "act" in row else run_timer(row)


check_rows(GESTURES + TIMERS, run_row)

"""The host window on a desktop of two monitors (scripts/two-monitors: Xorg with the dummy driver), the second
one right of the primary, left of it (at negative coordinates) and above it, each at sizes of its own: with a
parent on either monitor, across both and off the desktop, taller than its monitor, and without one. The
window must go to the work area of the monitor nearest the parent's centre (the primary one without a parent),
centred on the parent where it fits, and never taller than that work area. Before a layout's rows, the rig
itself is checked: the system must report exactly the two monitors the layout puts where it puts them."""

import atexit
import os
import sys

from checkout_rig import check_rows
from window_common import Rig, TwoMonitors, expected_window

wine, app, probe, prefix, folder = sys.argv[1:6]

# The second monitor's side of the primary, and the two sizes. In the last layout the primary is the shorter
# one, so that a window without a parent is cut there too.
LAYOUTS = {
    "right-of": ("right-of", (1920, 1080), (1280, 1024)),
    "left-of": ("left-of", (1920, 1080), (1280, 720)),
    "above": ("above", (1280, 720), (1920, 1080)),
}


def expected_monitors(layout):
    """Where the system should put the two monitors: the primary at the origin, the second beside it with the
    edges xrandr lines up. No taskbar, so each work area is its whole monitor."""
    side, (pw, ph), (sw, sh) = LAYOUTS[layout]
    second = {"right-of": [pw, 0, pw + sw, sh], "left-of": [-sw, 0, 0, sh], "above": [0, -sh, sw, 0]}[side]
    return [dict(rect=[0, 0, pw, ph], workArea=[0, 0, pw, ph], primary=True),
            dict(rect=second, workArea=second, primary=False)]


# monitor: the one whose work area the window must lie in. centred: on the parent, which fits there.
# capped: the window would be taller than that work area, so it is exactly as tall.
ROWS = [
    dict(name="right-of: no parent, centred on the primary", layout="right-of", parent=None,
         monitor="primary"),
    dict(name="right-of: parent on the primary", layout="right-of", parent=[200, 100, 1000, 700],
         monitor="primary", centred=True),
    dict(name="right-of: parent on the second", layout="right-of", parent=[2100, 150, 900, 700],
         monitor="second", centred=True),
    dict(name="right-of: parent at the second's bottom right corner, pulled in there",
         layout="right-of", parent=[2900, 500, 600, 800], monitor="second"),
    dict(name="right-of: parent across both, centre on the second", layout="right-of",
         parent=[1500, 200, 1000, 700], monitor="second"),
    dict(name="right-of: parent across both, centre on the primary", layout="right-of",
         parent=[1300, 200, 1000, 700], monitor="primary"),
    dict(name="left-of: no parent, centred on the primary", layout="left-of", parent=None, monitor="primary"),
    dict(name="left-of: parent on the second, at negative coordinates", layout="left-of",
         parent=[-1100, 50, 800, 600], monitor="second", centred=True),
    dict(name="left-of: parent taller than the second", layout="left-of", parent=[-1200, -100, 900, 1400],
         monitor="second", capped=True),
    dict(name="left-of: parent off the desktop beyond the second, nearest is the second", layout="left-of",
         parent=[-3000, 100, 800, 600], monitor="second"),
    dict(name="above: no parent, the primary shorter than the window", layout="above", parent=None,
         monitor="primary", capped=True),
    dict(name="above: parent on the second", layout="above", parent=[300, -900, 1200, 800], monitor="second",
         centred=True),
    dict(name="above: parent across both, centre on the second, pulled up into it", layout="above",
         parent=[200, -400, 800, 600], monitor="second"),
    dict(name="above: parent taller than the primary", layout="above", parent=[100, 0, 1000, 1000],
         monitor="primary", capped=True),
]


display = TwoMonitors(folder)
# Registered first, so it runs last: the display goes only after the Wine session on it has stopped.
atexit.register(display.stop)
# The Wine session takes the caller's display when one answers.
os.environ["DISPLAY"] = display.display
rig = None
# The layout shown, what is wrong with the rig for it (None when it is right), and the system's metrics there.
current = None


def show(layout):
    """Arranges the monitors and gives the prefix a server that sees them; what is wrong with the rig then."""
    global rig
    side, primary, second = LAYOUTS[layout]
    arranged = display.arrange(side, "%dx%d" % primary, "%dx%d" % second)
    if arranged.returncode != 0:
        return f"two-monitors arrange {side} failed: {arranged.stderr.decode().strip()}"
    if rig is None:
        rig = Rig(wine, app, probe, prefix, private=False)
        if rig.session.display != display.display:
            return f"the Wine session is on {rig.session.display}, not on the two-monitor {display.display}"
    else:
        rig.restart_session()
    monitors = rig.monitors()
    if monitors is None or sorted(monitors, key=lambda m: not m["primary"]) != expected_monitors(layout):
        return (f"the rig shows the monitors {monitors}, expected {expected_monitors(layout)} "
                f"(X shows: {arranged.stdout.decode().strip()!r})")
    return None


def run_row(row):
    global current
    if current is None or current[0] != row["layout"]:
        wrong = show(row["layout"])
        current = (row["layout"], wrong, None if wrong else rig.metrics())
    if current[1] is not None:
        return [current[1]]
    m = current[2]
    monitors = expected_monitors(row["layout"])
    work = monitors[0 if row["monitor"] == "primary" else 1]["workArea"]
    parent = row["parent"]
    args = ["--title", row["name"], "--auto-close-ms", "60000"]
    if parent is not None:
        args += ["--parent", ",".join(str(v) for v in parent)]
    finish, no_window = rig.start_shown(args)
    if no_window:
        return [no_window]
    window = rig.describe()
    rig.probe("close")
    run = finish()

    complaints = []
    if run.lines != [b"CLOSED"] or run.exit_code != 0:
        complaints.append(f"closing gave lines {run.lines!r}, exit code {run.exit_code}")
    if window is None:
        return complaints + ["the probe could not describe the window"]
    rect, client = window["rect"], window["client"]
    _, want, want_client = expected_window(parent, 1.0, m, work)
    if rect != want:
        complaints.append(f"window {rect}, expected {want}")
    if client != [0, 0, *want_client]:
        complaints.append(f"client {client}, expected {[0, 0, *want_client]}")
    left, top, right, bottom = work
    if not (rect[0] >= left and rect[1] >= top and rect[2] <= right and rect[3] <= bottom):
        complaints.append(f"window {rect} is not within the {row['monitor']} monitor's work area {work}")
    if row.get("centred"):
        centre = [int(parent[0] + parent[2] * 0.5), int(parent[1] + parent[3] * 0.5)]
        if abs(rect[0] + rect[2] - 2 * centre[0]) > 1 or abs(rect[1] + rect[3] - 2 * centre[1]) > 1:
            complaints.append(f"window {rect} is not centred on the parent's centre {centre}")
    if row.get("capped") and rect[3] - rect[1] != bottom - top:
        complaints.append(f"window {rect[3] - rect[1]} high, expected the work area's {bottom - top}")
    return complaints


check_rows(ROWS, run_row)

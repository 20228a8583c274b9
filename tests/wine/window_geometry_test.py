"""The host window's size, place, styles and footer controls as another program sees them, at 96, 120, 144
and 192 DPI, with and without a parent rectangle, checked against the window's own arithmetic computed here
from the system's frame, screen and work-area metrics. Also screenshots at 96 and 144 DPI, kept in the build
tree, checked for the footer's colours. Then the footer in the customer's language: named by "--language", or
Windows' display language without it (Wine takes it from LC_ALL), a right-to-left one mirrored."""

import os
import subprocess
import sys

from checkout_rig import check_rows
from window_common import (BS_DEFPUSHBUTTON, R, Rig, WS_CAPTION, WS_CHILD, WS_CLIPSIBLINGS, WS_EX_LAYOUTRTL,
                           WS_EX_TOPMOST, WS_EX_WINDOWEDGE, WS_SYSMENU, WS_TABSTOP, WS_VISIBLE, expected_window)

wine, app, probe, prefix, shots = sys.argv[1:6]
rig = Rig(wine, app, probe, prefix)
os.makedirs(shots, exist_ok=True)


def set_dpi(dpi):
    run = rig.wine_command("reg", "add", r"HKCU\Control Panel\Desktop", "/v", "LogPixels", "/t", "REG_DWORD",
                           "/d", str(dpi), "/f")
    assert run.exit_code == 0, f"reg add LogPixels {dpi}: {run.exit_code}"


def expected_controls(client, scale, word_width, rtl):
    """The footer's two rectangles: the button as wide as its word needs (`word_width`, what the button itself
    says), at least 80 logical pixels and at most the bar less its margins, growing left from where its right
    edge always was; the label from the bar's left to 16 logical pixels before it; mirrored for `rtl`."""
    w, h = client
    top = h - R(44, scale)
    width = max(R(80, scale), min(word_width, w - 2 * R(16, scale)))
    left = w - R(96, scale) - (width - R(80, scale))
    button = [left, top + R(8, scale), left + width, top + R(8, scale) + R(28, scale)]
    label = [R(16, scale), top + R(13, scale), left - R(16, scale), top + R(13, scale) + R(18, scale)]
    if rtl:
        button = [w - button[2], button[1], w - button[0], button[3]]
        label = [w - label[2], label[1], w - label[0], label[3]]
    return button, label


def pixels(path, box):
    """The RGB pixels of a box (x, y, w, h) of a screenshot."""
    x, y, w, h = box
    ppm = subprocess.run(["convert", path, "-crop", f"{w}x{h}+{x}+{y}", "+repage", "ppm:-"],
                         capture_output=True, check=True, timeout=60).stdout
    parts = ppm.split(b"\n", 3)
    data = parts[3]
    return [tuple(data[i:i + 3]) for i in range(0, len(data), 3)]


def colour(value):
    """A COLORREF (0x00BBGGRR) as RGB."""
    return (value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF)


def check_screenshot(path, window, m, complaints, scale, rtl):
    ox, oy = window["clientOrigin"]
    button = next(c for c in window["children"] if c["id"] == 1)
    label = next(c for c in window["children"] if c["class"] == "Static")
    background, grey = colour(m["windowColour"]), colour(m["greyTextColour"])
    # The footer bar between the label and the button (the button first when mirrored): the class background,
    # the system window colour.
    lx, ly, lr, lb = label["rect"]
    gap_left, gap_right = (button["rect"][2], lx) if rtl else (lr, button["rect"][0])
    bar = pixels(path, (ox + gap_left + 4, oy + ly, gap_right - gap_left - 8, lb - ly))
    if set(bar) != {background}:
        complaints.append(f"{path}: footer bar colours {sorted(set(bar))[:5]}, expected only {background}")
    # The label: grey text on the window colour; nothing darker than the grey (black text would be).
    text = pixels(path, (ox + lx, oy + ly, lr - lx, lb - ly))
    darkest = min(text, key=sum)
    if grey not in text or sum(darkest) < sum(grey):
        complaints.append(f"{path}: label darkest pixel {darkest}, expected the grey-text colour {grey}")
    if background not in text:
        complaints.append(f"{path}: label has no background pixel {background}")
    # The button is drawn (not the bare window colour) where the probe says it is.
    bx, by, br, bb = button["rect"]
    face = pixels(path, (ox + bx, oy + by, br - bx, bb - by))
    if len(set(face)) < 3:
        complaints.append(f"{path}: nothing drawn at the Close button's rectangle")
    # The label's text begins at its near edge: the left, or the right in a right-to-left language, and keeps
    # to that half.
    width = lr - lx
    columns = [i % width for i, p in enumerate(text) if p != background]
    if not columns:
        complaints.append(f"{path}: no text in the label")
        return
    near = width - 1 - max(columns) if rtl else min(columns)
    far_half = min(columns) < width // 2 if rtl else max(columns) >= width // 2
    if near > R(4, scale) or far_half:
        complaints.append(f"{path}: the label's text spans columns {min(columns)}..{max(columns)} of {width}, "
                          f"expected it to start at its {'right' if rtl else 'left'} edge")


PARENTS = [
    ("no parent", None),
    ("parent 700 high", [100.0, 50.0, 1000.0, 700.0]),
    ("parent 500 high (smallest)", [300.0, 200.0, 800.0, 500.0]),
    ("parent 1200 high (largest)", [0.0, 0.0, 1600.0, 1200.0]),
    ("parent 700.9 high truncated", [200.0, 100.0, 900.0, 700.9]),
    ("parent 1000 high", [100.0, 0.0, 1200.0, 1000.0]),
    ("centre right of the work area", [1700.0, 300.0, 800.0, 600.0]),
    ("negative coordinates", [-900.0, -400.0, 600.0, 700.0]),
]

# English, as the rows above expect it whatever the machine's own locale.
ENGLISH = dict(close="Close", label="Secure checkout by Stripe", rtl=False)
GERMAN = dict(close="Schließen", label="Sicher bezahlen mit Stripe", rtl=False)
FRENCH = dict(close="Fermer", label="Paiement sécurisé par Stripe", rtl=False)
ARABIC = dict(close="إغلاق", label="دفع آمن عبر Stripe", rtl=True)
HEBREW = dict(close="סגור", label="תשלום מאובטח באמצעות Stripe", rtl=True)

# The parent's own window named by its handle (a window of the probe's at `window`), as the parent application
# passes it: the checkout reads the window's rectangle in physical pixels and places itself as on that
# rectangle. `handle` says which handle is passed: the window's, in decimal or hexadecimal, the control's inside
# it, or that of a window closed before the start, which is as if the option were absent.
PARENT_WINDOWS = [
    dict(name="parent window", window=[200, 100, 1000, 800], handle="window"),
    dict(name="parent window in hexadecimal", window=[300, 150, 1200, 1000], handle="window hex"),
    dict(name="a control of the parent window: that window's", window=[200, 100, 1000, 800], handle="control"),
    dict(name="parent window beside --parent: the window wins", window=[200, 100, 1000, 800], handle="window",
         parent=[1700.0, 300.0, 800.0, 600.0]),
    dict(name="a closed window's handle: as without it", window=[200, 100, 1000, 800], handle="closed"),
    dict(name="a closed window's handle beside --parent: as --parent", window=[200, 100, 1000, 800],
         handle="closed", parent=[1700.0, 300.0, 800.0, 600.0]),
]

ROWS = []
for dpi in (96, 120, 144, 192):
    for name, parent in PARENTS:
        ROWS.append(dict(name=f"{dpi} dpi, {name}", dpi=dpi, parent=parent, words=ENGLISH))
    # At a scale other than 1, so that the window's pixels are taken as physical ones.
    if dpi == 144:
        ROWS += [dict(row, name=f"{dpi} dpi, {row['name']}", dpi=dpi, parent=row.get("parent"), words=ENGLISH)
                 for row in PARENT_WINDOWS]

# Wine takes the display language from the locale of each process's environment, LC_ALL even when the machine
# has no such locale (LANG alone is then ignored).
LANGUAGES = [
    ("--language de", 96, ["--language", "de"], None, GERMAN),
    ("--language de-AT", 144, ["--language", "de-AT"], None, GERMAN),
    ("--language ar: the footer mirrored", 96, ["--language", "ar"], None, ARABIC),
    ("--language he: the footer mirrored", 144, ["--language", "he"], None, HEBREW),
    ("no option, Windows in German", 96, [], "de_DE.UTF-8", GERMAN),
    ("no option, Windows in Hebrew", 96, [], "he_IL.UTF-8", HEBREW),
    ("no option, Windows in a language not ours: English", 96, [], "fa_IR.UTF-8", ENGLISH),
    ("--language fr over Windows in German", 96, ["--language", "fr"], "de_DE.UTF-8", FRENCH),
    ("--language malformed over Windows in German: English", 96, ["--language", "de_DE"], "de_DE.UTF-8",
     ENGLISH),
]
for number, (name, dpi, args, locale, words) in enumerate(LANGUAGES):
    ROWS.append(dict(name=f"{dpi} dpi, {name}", dpi=dpi, parent=None, args=args, locale=locale, words=words,
                     shot=f"-words-{number}"))

current_dpi = None
metrics = None


def parent_window(rect):
    """A parent application's window of the probe's, at `rect` (left, top, width, height), kept until the
    probe's input is closed: the probe's process and the handles as a parent passes them, or None and what the
    probe said instead."""
    holder = subprocess.Popen([wine, probe, "parent", *map(str, rect)], stdin=subprocess.PIPE,
                              stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env=dict(os.environ, **rig.env),
                              start_new_session=True)
    said = holder.stdout.readline().decode().split()
    if len(said) != 2:
        holder.stdin.close()
        holder.wait(timeout=60)
        return None, f"printed {said!r}"
    window, control = said
    return holder, {"window": window, "window hex": f"0x{int(window):X}", "control": control, "closed": window}


def run_row(row):
    global current_dpi, metrics
    complaints = []
    if row["dpi"] != current_dpi:
        set_dpi(row["dpi"])
        current_dpi = row["dpi"]
        metrics = rig.metrics()
    m = metrics
    if m["dpi"] != row["dpi"]:
        return [f"the system reports {m['dpi']} dpi after LogPixels {row['dpi']}"]
    scale = row["dpi"] / 96.0
    parent = row["parent"]
    title = row["name"]
    words = row["words"]
    args = ["--title", title, "--auto-close-ms", "60000", *row.get("args", [])]
    if parent is not None:
        args += ["--parent", ",".join(f"{v:g}" for v in parent)]
    holder = None
    if "window" in row:
        holder, handles = parent_window(row["window"])
        if holder is None:
            return [f"the probe's parent window: {handles}"]
        if row["handle"] == "closed":
            holder.stdin.close()
            holder.wait(timeout=60)
            holder = None
        else:
            parent = row["window"]
        args += ["--parent-window", handles[row["handle"]]]
    try:
        finish, no_window = rig.start_shown(args, env={"LC_ALL": row.get("locale") or "C.UTF-8"})
        if no_window:
            return [no_window]
        window = rig.describe()
    finally:
        if holder is not None:
            holder.stdin.close()
            holder.wait(timeout=60)
    if row.get("shot") or (row["parent"] is None and "window" not in row and row["dpi"] in (96, 144)):
        shot = os.path.join(shots, f"window-{row['dpi']}dpi{row.get('shot', '')}.png")
        subprocess.run(["import", "-window", "root", shot], check=True, timeout=60)
        check_screenshot(shot, window, m, complaints, scale, words["rtl"])
    rig.probe("close")
    run = finish()
    if run.lines != [b"CLOSED"] or run.exit_code != 0:
        complaints.append(f"closing gave lines {run.lines!r}, exit code {run.exit_code}")

    asked, given, client = expected_window(parent, scale, m)
    if window["rect"] != given:
        complaints.append(f"window {window['rect']}, expected {given} (asked for {asked})")
    if window["client"] != [0, 0, *client]:
        complaints.append(f"client {window['client']}, expected {[0, 0, *client]}")
    # The parent's rectangle is in screen pixels: unless the smallest height is forced on it, the checkout is
    # shorter than its parent at every scale.
    if parent is not None and parent[3] / scale - 90.0 >= 520.0 and window["client"][3] >= parent[3]:
        complaints.append(f"client height {window['client'][3]} not below the parent's {parent[3]:g}")
    style = window["style"] & ~(WS_VISIBLE | WS_CLIPSIBLINGS)
    if style != WS_CAPTION | WS_SYSMENU or not window["style"] & WS_VISIBLE:
        complaints.append(f"style {window['style']:#x}")
    if window["exStyle"] & ~WS_EX_WINDOWEDGE != WS_EX_TOPMOST:
        complaints.append(f"extended style {window['exStyle']:#x}")
    for field, value in (("title", title), ("class", "QuillmoorCheckout"), ("owner", 0), ("parent", 0),
                         ("menu", 0), ("foreground", True), ("focusId", "host")):
        if window[field] != value:
            complaints.append(f"{field} {window[field]!r}, expected {value!r}")
    # The footer's controls are the common controls version 6 the manifest asks for, which Windows keeps side by
    # side under winsxs; without the manifest's dependency the process loads no comctl32 at all.
    if not any("winsxs" in p.lower() and "common-controls" in p.lower() and "_6.0" in p
               for p in window["comctl32"] or []):
        complaints.append(f"comctl32 version 6 not loaded: {window['comctl32']!r}")

    children = {c["id"]: c for c in window["children"]}
    ideal = (children.get(1, {}).get("idealSize") or [0, 0])[0]
    if not ideal:
        complaints.append(f"the Close button says nothing of the size it needs: {children.get(1)!r}")
    button, label = expected_controls(client, scale, ideal, words["rtl"])
    mirrored = WS_EX_LAYOUTRTL if words["rtl"] else 0
    want = [
        dict(**{"class": "Button"}, text=words["close"], id=1, rect=button,
             style=WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, exStyle=mirrored, parentIsHost=True),
        dict(**{"class": "Static"}, text=words["label"], id=0, rect=label, style=WS_CHILD | WS_VISIBLE,
             exStyle=mirrored, parentIsHost=True),
    ]
    fields = ("class", "text", "id", "rect", "style", "exStyle", "parentIsHost")
    seen = sorted(({f: c.get(f) for f in fields} for c in window["children"]), key=lambda c: c["id"])
    if seen != sorted(want, key=lambda c: c["id"]):
        complaints.append(f"controls {seen!r}, expected {want!r}")
    # Each text fits its control, measured in the footer's font: the word inside the button's edges.
    for control, rect in ((children.get(1), button), (children.get(0), label)):
        extent = (control or {}).get("textExtent") or [0, 0]
        room = rect[2] - rect[0] - (2 * R(2, scale) if control is children.get(1) else 0)
        if not 0 < extent[0] <= room or extent[1] > rect[3] - rect[1]:
            complaints.append(f"{(control or {}).get('text')!r} measures {extent}, in a control of {rect}")
    return complaints


try:
    check_rows(ROWS, run_row)
finally:
    set_dpi(96)

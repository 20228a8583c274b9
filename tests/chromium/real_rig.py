"""Runs the checkout on the Chromium-backed runtime through scripts/chromium-checkout, in the test world, on
an X server of the test's own, and acts as the customer with real input (xdotool clicks and keys into the
windows on that server). Shared by the real-engine suites."""

import fcntl
import os
import re
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "world"))
sys.path.insert(0, os.path.join(HERE, "..", "wine"))
sys.path.insert(0, os.path.join(HERE, "..", "..", "chromium"))
from checkout_rig import run_checkout  # noqa: E402,F401
# scripts/window-manager on DISPLAY, for the rows that need one (focus, stacking).
from window_common import WindowManager  # noqa: E402,F401
from world_rig import World  # noqa: E402,F401
import x_windows  # noqa: E402

CHECKOUT_TITLE = "Quillmoor"
# The footer's Close button at 96 DPI: 80 x 28 pixels, 16 from the right edge, 8 below the bar's top edge,
# in a bar 44 pixels high (window/geometry.cpp).
CLOSE_FROM_RIGHT, CLOSE_FROM_BOTTOM = 56, 22
FOOTER_HEIGHT = 44


class Display:
    """A private Xvfb: it picks a free display number itself."""

    def __init__(self):
        read, write = os.pipe()
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write), "-screen", "0", "1920x1080x24", "-nolisten", "tcp"],
            pass_fds=(write,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
        os.close(write)
        with os.fdopen(read) as number:
            self.name = ":" + number.readline().strip()
        if self.name == ":":
            raise RuntimeError("Xvfb did not start")

    def stop(self):
        self.process.terminate()
        self.process.wait()


WINE_SESSION = os.path.join(HERE, "..", "..", "scripts", "wine-session")


class WineUser:
    """A suite's hold on scripts/chromium-checkout's Wine prefix. Each run of the script holds the prefix's users
    lock (shared) and the last one out stops the prefix's server; a suite holding it too keeps the server up
    from one run to the next, and stops it at its end the same way. `name`: another prefix of the build tree's,
    which runs are given through QUILLMOOR_CHROMIUM_PREFIX."""

    def __init__(self, checkout, name="wineprefix-chromium"):
        self.build = os.path.abspath(os.path.join(os.path.dirname(os.path.abspath(checkout)), "..", "build", "windows"))
        self.prefix = os.path.join(self.build, name)
        os.makedirs(self.build, exist_ok=True)
        self.lock = open(self.prefix + ".users", "w")
        fcntl.flock(self.lock, fcntl.LOCK_SH)

    def set_dpi(self, dpi):
        """Wine's DPI for the programs started in the prefix from now on (LogPixels, read as each starts)."""
        run = subprocess.run([os.path.join(self.build, "wine-run"), "reg", "add", r"HKCU\Control Panel\Desktop", "/v",
                              "LogPixels", "/t", "REG_DWORD", "/d", str(dpi), "/f"],
                             env={**os.environ, "QUILLMOOR_WINEPREFIX": self.prefix}, stdin=subprocess.DEVNULL,
                             capture_output=True, timeout=180)
        if run.returncode != 0:
            raise RuntimeError(f"reg add LogPixels {dpi} in {self.prefix}: {run.returncode} "
                               f"{run.stderr.decode(errors='replace')[-300:]}")

    def release(self):
        """Stops the prefix (scripts/wine-session stop) when no one else uses it; returns what it says is still
        running then (nothing, when all is well)."""
        fcntl.flock(self.lock, fcntl.LOCK_UN)
        left = []
        try:
            fcntl.flock(self.lock, fcntl.LOCK_EX | fcntl.LOCK_NB)
        except BlockingIOError:
            pass
        else:
            stopped = subprocess.run([WINE_SESSION, "stop", self.prefix], stdin=subprocess.DEVNULL,
                                     capture_output=True, timeout=120)
            if stopped.returncode != 0:
                left = stopped.stderr.decode(errors="replace").splitlines() or ["wine-session stop failed"]
        self.lock.close()
        return left


def xdotool(*args, check=False):
    result = subprocess.run(["xdotool", *args], capture_output=True, timeout=30)
    if check and result.returncode != 0:
        raise RuntimeError(f"xdotool {' '.join(args)}: {result.stderr.decode(errors='replace').strip()}")
    return result.stdout.decode(errors="replace")


def find_window(title, limit=30.0):
    """The visible X window whose name is exactly `title` (a regular expression), waiting for it."""
    deadline = time.monotonic() + limit
    while time.monotonic() < deadline:
        found = xdotool("search", "--onlyvisible", "--name", f"^{title}$").split()
        if found:
            return found[-1]
        time.sleep(0.1)
    raise RuntimeError(f"no visible window named {title!r}")


def window_name(window):
    return xdotool("getwindowname", window).rstrip("\n")


def named(window, name, limit):
    """True once `window` is named `name` exactly, waiting for it."""
    deadline = time.monotonic() + limit
    while time.monotonic() < deadline:
        if window_name(window) == name:
            return True
        time.sleep(0.1)
    return False


_screen = None


def screen():
    global _screen
    if _screen is None:
        _screen = x_windows.Screen.open()
    return _screen


def shown_windows():
    """The windows shown at the top of the screen: without a window manager every program's windows, and the
    menus that lie over them."""
    return {window for window in screen().children(screen().root) if screen().viewable(window)}


def windows_shown_since(before, limit):
    """Windows shown that were not in `before`, waiting `limit` seconds for one to appear."""
    deadline = time.monotonic() + limit
    while True:
        new = shown_windows() - before
        if new or time.monotonic() > deadline:
            return new
        time.sleep(0.1)


def window_gone(window, limit):
    """True once the X window is no longer shown, waiting for it up to `limit` seconds."""
    deadline = time.monotonic() + limit
    while time.monotonic() < deadline:
        if not screen().viewable(int(window)):
            return True
        time.sleep(0.1)
    return False


def geometry(window):
    """(x, y, width, height) of a window on the screen. (xdotool's getwindowgeometry counts a window manager's
    frame twice: it adds the window's place in its frame to its place on the screen.)"""
    shown = subprocess.run(["xwininfo", "-id", window], capture_output=True, timeout=30).stdout.decode(errors="replace")
    fields = dict(re.findall(r"^\s*(Absolute upper-left X|Absolute upper-left Y|Width|Height):\s*(-?\d+)", shown,
                             re.MULTILINE))
    if len(fields) != 4:
        raise RuntimeError(f"no geometry for window {window}")
    return (int(fields["Absolute upper-left X"]), int(fields["Absolute upper-left Y"]), int(fields["Width"]),
            int(fields["Height"]))


def click_at(x, y):
    xdotool("mousemove", "--sync", str(x), str(y), "click", "1", check=True)


def ready_page(title):
    """The window of the page titled `title`, once the page is ready for input (see the world's pages)."""
    return find_window(re.escape(title) + r" \(ready\)")


def click_page(title, height_fraction, button="1", held=()):
    """Clicks the middle of the page titled `title`, at this fraction of its height, with `button` and the
    keys `held` (xdotool's names) held down."""
    x, y, width, height = geometry(ready_page(title))
    if button == "1" and not held:
        click_at(x + width // 2, y + int(height * height_fraction))
        return
    xdotool("mousemove", "--sync", str(x + width // 2), str(y + int(height * height_fraction)), check=True)
    xdotool(*(("keydown", *held) if held else ()), "click", button, *(("keyup", *held) if held else ()), check=True)


def focused_window():
    return xdotool("getwindowfocus").strip()


def wait_for_focus(window, limit=15.0):
    """True once the X input focus is on `window`."""
    deadline = time.monotonic() + limit
    while time.monotonic() < deadline:
        if focused_window() == window:
            return True
        time.sleep(0.05)
    return False


def stacking():
    """The window manager's windows, bottom first (_NET_CLIENT_LIST_STACKING)."""
    shown = subprocess.run(["xprop", "-root", "_NET_CLIENT_LIST_STACKING"], capture_output=True,
                           timeout=30).stdout.decode(errors="replace")
    return [int(window, 16) for window in re.findall(r"0x[0-9a-fA-F]+", shown)]


def other_window():
    """Another program's window, shown and given the focus as a person brings it to the front; ended by
    killing it."""
    shown = subprocess.Popen(["xmessage", "-title", "Another window", "-geometry", "300x100+40+40", "Another window"],
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
    window = find_window("Another window")
    xdotool("windowactivate", "--sync", window, check=True)
    return shown, window


def keys_to_page(title, *keys):
    window = ready_page(title)
    xdotool("windowfocus", "--sync", window, check=True)
    for key in keys:
        xdotool("key", key, check=True)


def click_close_button():
    x, y, width, height = geometry(find_window(CHECKOUT_TITLE))
    click_at(x + width - CLOSE_FROM_RIGHT, y + height - CLOSE_FROM_BOTTOM)


def pixel(x, y):
    """The colour at a point of the screen, as '#RRGGBB'."""
    shown = subprocess.run(["import", "-window", "root", "-crop", f"1x1+{x}+{y}", "-depth", "8", "txt:-"],
                           capture_output=True, timeout=30).stdout.decode(errors="replace")
    found = re.search(r"#[0-9A-Fa-f]{6}", shown)
    return found.group(0).upper() if found else None


def area(x, y, width, height):
    """The screen's pixels in a rectangle: rows of (red, green, blue)."""
    raw = subprocess.run(["import", "-window", "root", "-crop", f"{width}x{height}+{x}+{y}", "-depth", "8",
                          "rgb:-"], capture_output=True, timeout=30).stdout
    if len(raw) != width * height * 3:
        raise RuntimeError(f"a screenshot of {width}x{height} pixels gave {len(raw)} bytes")
    return [[tuple(raw[i:i + 3]) for i in range(row * width * 3, (row + 1) * width * 3, 3)]
            for row in range(height)]


def wait_for_log(world, offset, line, limit):
    deadline = time.monotonic() + limit
    while time.monotonic() < deadline:
        if line in world.log_since(offset):
            return True
        time.sleep(0.1)
    return False


def drag_down(title):
    """Drags from the top half of the page to its bottom half with the first button held, in small moves
    as a hand does."""
    x, y, width, height = geometry(ready_page(title))
    x += width // 2
    xdotool("mousemove", "--sync", str(x), str(y + height // 4), "mousedown", "1", check=True)
    for step in range(1, 11):
        xdotool("mousemove", "--sync", str(x), str(y + height // 4 + step * height // 20), check=True)
        time.sleep(0.05)
    xdotool("mouseup", "1", check=True)

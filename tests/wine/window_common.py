"""What the host window suites share: a private X display and Wine prefix, the checkout started in the
background as a parent application would start it, and the probe that looks at its window from outside."""

import json
import os
import re
import subprocess
import sys
import threading

from checkout_rig import WineSession, run_checkout

START = b"https://checkout.stripe.com/c/pay/cs_1\n"

# Window styles as the system reports them.
WS_CAPTION = 0x00C00000
WS_SYSMENU = 0x00080000
WS_VISIBLE = 0x10000000
WS_CHILD = 0x40000000
WS_CLIPSIBLINGS = 0x04000000  # the system adds it to every top-level window
WS_EX_TOPMOST = 0x00000008
WS_EX_WINDOWEDGE = 0x00000100  # the system adds it to every captioned window
WS_EX_LAYOUTRTL = 0x00400000
WS_TABSTOP = 0x00010000
BS_DEFPUSHBUTTON = 0x00000001


class Rig:
    """One Wine prefix and one private X display of the suite's own: the tests click at screen coordinates and
    look at the whole screen, so no other suite's window, nor anything of the user's, may be there."""

    def __init__(self, wine, app, probe, prefix, private=True):
        self.wine, self.app, self.probe_exe = wine, app, probe
        self.prefix, self.private = prefix, private
        self.session = WineSession(prefix, private=private)
        self.env = {"QUILLMOOR_WINEPREFIX": prefix, "DISPLAY": self.session.display}
        os.environ["DISPLAY"] = self.session.display

    def restart_session(self):
        """A new server for the prefix, on the same display: Wine reads the monitors when its server starts and
        keeps them, so a rearranged desktop is seen only after this."""
        self.session.stop()
        self.session = WineSession(self.prefix, private=self.private)
        self.env["DISPLAY"] = self.session.display
        os.environ["DISPLAY"] = self.session.display

    def probe(self, *args):
        run = run_checkout(self.wine, self.probe_exe, list(args), b"", env=self.env, timeout=60)
        return run

    def describe(self):
        """The window as another program sees it, or None when there is none."""
        run = self.probe("describe")
        if run.exit_code != 0:
            return None
        return json.loads(run.raw)

    def metrics(self):
        return json.loads(self.probe("metrics").raw)

    def monitors(self):
        """Every monitor the system reports, as rectangles and work areas, or None when the probe failed."""
        run = self.probe("monitors")
        return json.loads(run.raw) if run.exit_code == 0 else None

    def wine_command(self, *args):
        return run_checkout(self.wine, args[0], list(args[1:]), b"", env=self.env, timeout=120)

    def start(self, args, stdin=START, timeout=60, env=None):
        """Starts the checkout in the background, with `env` added to its environment; `finish()` waits for it
        and gives the rig's Run."""
        result = {}

        def run():
            result["run"] = run_checkout(self.wine, self.app, args, stdin, env=dict(self.env, **(env or {})),
                                         timeout=timeout)

        thread = threading.Thread(target=run)
        thread.start()

        def finish():
            thread.join()
            return result["run"]

        return finish

    def wait_for_window(self):
        return self.probe("wait").exit_code == 0

    def start_shown(self, args, env=None):
        """Starts the checkout and waits for its window: `finish` as `start` gives it, and None; or, when no
        window appeared, None and what the run said instead."""
        finish = self.start(args, env=env)
        if self.wait_for_window():
            return finish, None
        run = finish()
        return None, (f"no window appeared (lines {run.lines!r}, exit code {run.exit_code}); Wine said: "
                      f"{run.wine_said or '(nothing)'}")


class WindowManager:
    """scripts/window-manager (openbox) on the rig's display: activation, the foreground and stacking are a
    window manager's job, and the rows that depend on them need a real one. It ends when its standard input
    closes."""

    SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "window-manager")

    def __init__(self, display=None):
        env = dict(os.environ, **({"DISPLAY": display} if display else {}))
        self.process = subprocess.Popen([self.SCRIPT], stdin=subprocess.PIPE, stdout=subprocess.PIPE, env=env,
                                        start_new_session=True)
        if self.process.stdout.readline().strip() != b"ready":
            self.stop()
            raise RuntimeError("the window manager did not start")

    def activate(self, title):
        """Asks the window manager to bring the window of that title to the front, as the taskbar does; true
        once it is the active window."""
        found = xdotool("search", "--name", f"^{re.escape(title)}$").stdout.split()
        if not found:
            return False
        xdotool("windowactivate", "--sync", found[0].decode())
        active = xdotool("getactivewindow").stdout.strip()
        return active == found[0]

    def stop(self):
        self.process.stdin.close()
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()


class TwoMonitors:
    """scripts/two-monitors: a private Xorg whose two monitors the suite arranges. It ends when its standard
    input closes, which also happens when the suite dies."""

    SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "two-monitors")

    def __init__(self, folder):
        self.process = subprocess.Popen([self.SCRIPT, "serve", folder], stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, start_new_session=True)
        started = re.fullmatch(r"(:[0-9]+) ([0-9]+)", self.process.stdout.readline().decode().strip())
        if not started:
            self.stop()
            raise RuntimeError("the two-monitor display did not start")
        self.display, self.server = started[1], int(started[2])

    def arrange(self, side, primary, second):
        """DUMMY1 on that side of the primary DUMMY0, at the given sizes ("WxH"); what X then shows."""
        return subprocess.run([self.SCRIPT, "arrange", side, primary, second], capture_output=True, timeout=60,
                              env=dict(os.environ, DISPLAY=self.display))

    def stop(self):
        self.process.stdin.close()
        try:
            self.process.wait(timeout=30)
        except subprocess.TimeoutExpired:
            # TERM, not KILL: the script stops its server on the way out.
            self.process.terminate()
            self.process.wait(timeout=30)
        if getattr(self, "server", None) and os.path.exists(f"/proc/{self.server}"):
            print(f"FAIL the two-monitor display's Xorg ({self.server}) is still running after it was stopped")
            sys.stdout.flush()
            os._exit(1)


def xdotool(*args):
    return subprocess.run(["xdotool", *args], capture_output=True, timeout=30)


def trunc_div(a, b):
    """Integer division truncating toward zero, as C does."""
    q = abs(a) // abs(b)
    return q if (a >= 0) == (b > 0) else -q


def R(logical, scale):
    return int(logical * scale + 0.5)


def expected_window(parent, scale, m, work=None):
    """The window's own arithmetic, for the suites that read its rectangle back: the outer rectangle the
    program should ask for (centred on the parent or the screen, within `work`, the work area of the monitor it
    goes to, by default the metrics' one, and never taller than it), the one the system gives (cut to the
    maximum tracking size when wider than that), and the client size."""
    width = R(560, scale)
    if parent is None:
        height = R(760, scale)
    else:
        h = min(max(parent[3] / scale - 90.0, 520.0), 900.0)
        height = R(int(h), scale)
    frame = m["frame"]
    W = width + frame[2] - frame[0]
    H = height + frame[3] - frame[1]
    left, top, right, bottom = work or m["workArea"]
    H = min(H, bottom - top)
    if parent is None:
        x = trunc_div(m["screen"][0] - W, 2)
        y = trunc_div(m["screen"][1] - H, 2)
    else:
        x = int(parent[0] + parent[2] * 0.5) - W // 2
        y = int(parent[1] + parent[3] * 0.5) - H // 2
    if x + W > right:
        x = right - W
    if y + H > bottom:
        y = bottom - H
    if x < left:
        x = left
    if y < top:
        y = top
    asked = [x, y, x + W, y + H]
    given_w, given_h = min(W, m["maxTrack"][0]), min(H, m["maxTrack"][1])
    return asked, [x, y, x + given_w, y + given_h], [given_w - (frame[2] - frame[0]), given_h - (frame[3] - frame[1])]

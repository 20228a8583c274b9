"""A table of checkout runs on the real engine: each row starts the unchanged program through
scripts/chromium-checkout with a start address, takes a person's steps when status lines arrive, and states
the status lines and exit code a parent reads, and what the world's access log must and must not show.
Shared by the real-engine suites; each gives its rows to `main`.

Row keys: name, start, lines, code; steps (run once LOADED arrives) and on ({status line: steps});
asked (access log lines that must appear), asked_once, asked_times ({line: times}), never (hosts that must
never be asked for anything), unseen (hosts asked for documents at most, never for what a page that showed
would load), bridge_lacks (regular expressions no line of the bridge's log may match),
bridge_says (regular expressions each matched by some line of it), unsaved (names of files no download may
leave in the user's downloads folder or the row's own), env (for scripts/chromium-checkout), args (the
checkout's own options), window_manager (True: the run has a window manager, scripts/window-manager), dpi
(Wine's DPI for the run, in a prefix of its own), sent_early (access log lines the row's refused GET leaves in
the Windows timing, see windows_timing; the holding timing ignores them), address_after (a status line: the
start address is written only once it has come and its `on` steps have run, as a parent of a prepared checkout
writes it; by default it is written at once).
Every row that loads (LOADED) asked the world for its start address's document once (unless its asked_times
says how often), every move of the checkout window in any row is told to the view (the bridge says "move not
notified" of one that was not), and no document commits in the view without a navigation the checkout allowed
(the bridge says "unannounced commit" of one). A run that Wine itself failed to start (rig_failure) is started
again; a failing row says how its run started (launch_said)."""

import os
import re
import shutil
import subprocess
import sys
import time
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import real_rig as rig  # noqa: E402

# A guard only: a row under a loaded machine (both suites and the demo side by side on 2 cores) takes
# several times as long as alone, and a step that is cut off says nothing of what it saw.
ROW_LIMIT_S = 150
READY_LOADED = [b"READY", b"LOADED"]

# Wine's own failures to start a process: ntdll prints them and exits with 1 while the process connects to its
# wineserver, before any of the program's code runs (fatal_error and server_protocol_error in
# dlls/ntdll/unix/server.c; e.g. "wine client error:0: recvmsg: Connection reset by peer" from a server ending
# as the process reached it). A program that crashes prints "wine: Unhandled ..." and ends otherwise.
WINE_START_FAILURE = re.compile(r"^(wine: (?!Unhandled)|wine client error:).*", re.MULTILINE)
# A run the rig failed to start is run again, twice at most.
RIG_RETRIES = 2


# Steps: each is called with the row's world offset once its trigger line has arrived.
def click_until(title, fraction, request):
    """Clicks the page until the world has seen `request`: a click can land on a page still being laid
    out, so it is repeated, a few times at most."""
    def step(world, offset):
        for _ in range(5):
            rig.click_page(title, fraction)
            if rig.wait_for_log(world, offset, request, 3.0):
                return []
        return [f"clicking {title!r} at {fraction} never led to {request!r}"]
    return step


def bridge_lines(world):
    """What the bridge of the row running now has said so far, without its times."""
    path = os.path.join(world.row_folder, "bridge", "bridge.log")
    if not os.path.exists(path):
        return []
    with open(path, encoding="utf-8") as log:
        return [line.split(" ", 1)[1] for line in log.read().splitlines() if " " in line]


def bridge_said(world, pattern, limit):
    """True once the bridge has said a line matching the regular expression `pattern`, waiting for it."""
    deadline = time.monotonic() + limit
    while time.monotonic() < deadline:
        if any(re.fullmatch(pattern, line) for line in bridge_lines(world)):
            return True
        time.sleep(0.1)
    return False


def waits_for_bridge(pattern, limit=15.0):
    """Waits until the bridge has said a line matching `pattern`, for `limit` seconds at most; says nothing
    itself, so that the row goes on to its end (its `bridge_says` judges)."""
    def step(world, offset):
        bridge_said(world, pattern, limit)
        return []
    return step


def waits_for_refusal(address, limit=15.0):
    """Waits until the checkout has refused the navigation to `address` (a regular expression), for `limit`
    seconds at most: the bridge has heard the view cancel it, which the checkout does once it has written its
    status line. For a refusal whose line repeats an earlier one, which cannot trigger steps of its own. Says
    nothing itself: the row's lines judge."""
    def step(world, offset):
        deadline = time.monotonic() + limit
        while time.monotonic() < deadline:
            said = bridge_lines(world)
            numbers = {found.group(1) for line in said
                       for found in [re.fullmatch(rf"to-view starting (\d+) {address} \d \d", line)] if found}
            if any(f"from-view decide {number} 1" in said for number in numbers):
                return []
            time.sleep(0.1)
        return []
    return step


def click(title, fraction, button="1", held=()):
    def step(world, offset):
        rig.click_page(title, fraction, button, held)
        return []
    return step


def press(title, key):
    def step(world, offset):
        rig.keys_to_page(title, key)
        return []
    return step


def escape_closes(name):
    """Escape pressed in the view's window (named as the regular expression `name` says) closes the checkout: its
    window goes. One that stays is closed by its Close button, so that the row ends now rather than at its time
    limit, and says so."""
    def step(world, offset):
        checkout = rig.find_window(rig.CHECKOUT_TITLE)
        rig.xdotool("windowfocus", "--sync", rig.find_window(name), check=True)
        rig.xdotool("key", "Escape", check=True)
        if rig.window_gone(checkout, 20.0):
            return []
        rig.click_close_button()
        return [f"Escape pressed in {name!r} left the checkout open"]
    return step


def click_until_named(title, fraction, name):
    """Clicks the page titled `title` until the view's window is named as the regular expression `name` says, a
    few times at most: a click can land on a page still being laid out."""
    def step(world, offset):
        for _ in range(5):
            rig.click_page(title, fraction)
            try:
                rig.find_window(name, 3.0)
                return []
            except RuntimeError:
                pass
        return [f"clicking {title!r} at {fraction} never named the view {name!r}"]
    return step


def keys_typed(*keys):
    """Keys pressed and text typed (each `text:...`) as a person does, into whatever window has the X input
    focus: nothing gives it a window first."""
    def step(world, offset):
        for key in keys:
            if key.startswith("text:"):
                rig.xdotool("type", "--delay", "40", key[len("text:"):], check=True)
            else:
                rig.xdotool("key", key, check=True)
        return []
    return step


def keyboard_in_page(title):
    """The page titled `title` is ready and its window has the X input focus, with nobody's help."""
    def step(world, offset):
        window = rig.ready_page(title)
        if rig.wait_for_focus(window):
            return []
        return [f"the keyboard is on window {rig.focused_window()}, not on the page {title!r} ({window})"]
    return step


def keyboard_in_checkout(world, offset):
    """The checkout window (its own controls: the Close button) has the X input focus."""
    window = rig.find_window(rig.CHECKOUT_TITLE)
    if rig.wait_for_focus(window):
        return []
    return [f"the keyboard is on window {rig.focused_window()}, not on the checkout window ({window})"]


def away_and_back(world, offset):
    """Another window comes to the front and takes the keyboard; then the person brings the checkout back
    (its taskbar entry, Alt+Tab: the window manager activates it) and the other window goes."""
    checkout = rig.find_window(rig.CHECKOUT_TITLE)
    other, window = rig.other_window()
    try:
        if not rig.wait_for_focus(window):
            return [f"the other window never had the keyboard (it is on {rig.focused_window()})"]
        rig.xdotool("windowactivate", "--sync", checkout, check=True)
    finally:
        other.kill()
        other.wait()
    return []


def view_above_checkout(name):
    """The window manager stacks the view (Chromium's window, named as the regular expression `name` says)
    above the checkout window, whichever of the two it last brought to the front."""
    def step(world, offset):
        view, checkout = int(rig.find_window(name)), int(rig.find_window(rig.CHECKOUT_TITLE))
        deadline = time.monotonic() + 10
        while True:
            stacked = rig.stacking()
            if view in stacked and checkout in stacked and stacked.index(view) > stacked.index(checkout):
                return []
            if time.monotonic() > deadline:
                return [f"the window manager stacks {stacked} (bottom first): the view {view} is not above the "
                        f"checkout window {checkout}"]
            time.sleep(0.1)
    return step


def showing(title):
    """The view shows the page titled `title`, ready."""
    def step(world, offset):
        rig.ready_page(title)
        return []
    return step


def close_button(world, offset):
    """Clicks Close, and again if the checkout window is still there a few seconds later: on this runtime a
    click on Close just as the keyboard moves between Chromium's window and the checkout window can be lost
    (chromium/README.md, "Not done yet"). A row whose checkout never closes still fails on its lines."""
    for attempt in range(3):
        checkout = rig.find_window(rig.CHECKOUT_TITLE)
        rig.click_close_button()
        if rig.window_gone(checkout, 5.0):
            return []
        print(f"note: the checkout window stayed after Close was clicked (attempt {attempt + 1})", flush=True)
    return []


def download_folders():
    """Where Chromium saves downloads unless told otherwise: the user's XDG downloads folder, or ~/Downloads
    when that is the home folder itself (as it is without a user-dirs.dirs)."""
    home = os.path.expanduser("~")
    try:
        named = subprocess.run(["xdg-user-dir", "DOWNLOAD"], capture_output=True, timeout=10).stdout.decode().strip()
    except (OSError, subprocess.TimeoutExpired):
        named = ""
    return {os.path.join(home, "Downloads"), *([named] if named and named != home else [])}


def saved_since(moment, name, folder):
    """Files called `name` (or a download's partial file of it) written since `moment`, in the downloads
    folders or anywhere under the row's folder."""
    places = [(place, files) for top in download_folders() if os.path.isdir(top)
              for place, files in [(top, os.listdir(top))]]
    places += [(place, files) for place, _, files in os.walk(folder)]
    return [os.path.join(place, file) for place, files in places for file in files
            if file.startswith(name) and os.path.getmtime(os.path.join(place, file)) >= moment]


def run_row(checkout, work, world, index, row, folder=None, profiles=None):
    """A row's `before` is a run of its own (start, steps, lines, code) made first with the same browser
    profile, as the customer's earlier visit."""
    manager = rig.WindowManager() if row.get("window_manager") else None
    # Another DPI is another prefix's: the suite's other rows keep theirs.
    other_dpi = rig.WineUser(checkout, f"{os.path.basename(os.environ['QUILLMOOR_CHROMIUM_PREFIX'])}-{row['dpi']}") \
        if row.get("dpi") else None
    complaints = []
    try:
        if other_dpi:
            other_dpi.set_dpi(row["dpi"])
            row = dict(row, env={**row.get("env", {}), "QUILLMOOR_CHROMIUM_PREFIX": other_dpi.prefix})
        complaints += run_road(checkout, work, world, index, row, folder, profiles)
    finally:
        if manager:
            manager.stop()
        if other_dpi:
            complaints += [f"still running after the row: {process}" for process in other_dpi.release()]
    return complaints


def read_text(path):
    try:
        with open(path, encoding="utf-8", errors="replace") as text:
            return text.read()
    except FileNotFoundError:
        return None


def launch_said(run, folder):
    """What the rig knows of how a run started: the exit code, whether the bridge started and a view reached
    it, and the ends of Wine's and the entry point's standard error."""
    log = read_text(os.path.join(folder, "bridge", "bridge.log"))
    bridge = ("the bridge never started" if read_text(os.path.join(folder, "bridge", "port")) is None else
              "no view ever reached the bridge" if log is None or " view connected" not in log else
              "a view reached the bridge")
    wine = (read_text(os.path.join(folder, "wine.err")) or "").strip()[-600:]
    entry = run.wine_said[-600:]
    return (f"exit code {run.exit_code}, {len(run.raw)} bytes written; {bridge}; "
            f"Wine said: {wine or '(nothing)'}; the entry point said: {entry or '(nothing)'}")


def rig_failure(run, folder):
    """Wine's failure to start the program, when that is proven, else None. The signature, all of it: nothing
    written, exit code 1 (the checkout's own codes are 0 and 10 to 15, report/status.h), no view ever reached
    the bridge (the runtime was never asked for one), and a line of WINE_START_FAILURE on Wine's standard
    error. A program that ran and said something wrong never matches: it wrote a line, or reached the bridge,
    or ended with its own code."""
    if run.timed_out or run.raw or run.exit_code != 1:
        return None
    log = read_text(os.path.join(folder, "bridge", "bridge.log")) or ""
    if " view connected" in log:
        return None
    found = WINE_START_FAILURE.search(read_text(os.path.join(folder, "wine.err")) or "")
    return found.group(0).strip() if found else None


def set_aside(folder, attempt):
    """Keeps a run the rig failed to start for reading later, out of the way of the next one."""
    aside = os.path.join(folder, f"unstarted-{attempt}")
    os.makedirs(aside)
    for name in ("wine.err", "bridge"):
        if os.path.exists(os.path.join(folder, name)):
            os.rename(os.path.join(folder, name), os.path.join(aside, name))
    return aside


def run_road(checkout, work, world, index, row, folder, profiles):
    folder = folder or os.path.join(work, f"row{index}")
    # Each row's browser profiles start empty, unless a row shares them with its earlier run.
    own_profiles = profiles is None
    profiles = profiles or os.path.join(folder, "profiles")
    if "before" in row:
        earlier = dict(row["before"], name=row["name"] + " (the earlier run)")
        said = run_row(checkout, work, world, index, earlier, os.path.join(folder, "before"), profiles)
        if said:
            return ["the earlier run: " + line for line in said]
    offset = world.log_size()
    world.row_folder = folder
    begun_at = time.time()
    complaints = []
    # A row's steps run once LOADED arrives; its `on` steps once their own line does.
    triggers = {b"LOADED": row.get("steps", []), **row.get("on", {})}

    # When each step ran, in seconds from the start: a row that times out says where its time went.
    started = time.monotonic()
    ran = []

    address = (row["start"] + "\n").encode()
    late = row.get("address_after")

    def on_line(line, proc):
        for step in triggers.pop(line, []):
            begun = time.monotonic() - started
            try:
                said = step(world, offset)
            except RuntimeError as error:
                said = [str(error)]
            name = getattr(step, "__qualname__", "step").split(".<locals>")[0]
            ran.append(f"{name} {begun:.1f}-{time.monotonic() - started:.1f} s")
            if said:
                complaints.extend(said)
                break
        if line == late:
            ran.append(f"address written {time.monotonic() - started:.1f} s")
            try:
                proc.stdin.write(address)
                proc.stdin.close()
            except BrokenPipeError:
                pass

    args = [a for arg in world.chromium_args for a in ("--chromium-arg", arg)] + row.get("args", [])
    # The entry point stands where the rig puts Wine: run as `env <entry point> <arguments>`.
    for attempt in range(1 + RIG_RETRIES):
        run = rig.run_checkout("env", checkout, args=args, stdin=None if late else address,
                               env={"QUILLMOOR_CHROMIUM_WORK": folder, "QUILLMOOR_CHROMIUM_PROFILES": profiles,
                                    **row.get("env", {})}, timeout=ROW_LIMIT_S, on_line=on_line)
        failure = rig_failure(run, folder)
        if failure is None or attempt == RIG_RETRIES:
            break
        # Nothing ran: no step, no request to the world, nothing to undo.
        print(f"note {row['name']}: Wine failed to start the program ({failure}); started again, "
              f"the failed run kept in {set_aside(folder, attempt + 1)}")
        sys.stdout.flush()
    if run.timed_out:
        complaints.append(f"timed out after {time.monotonic() - started:.0f} s; steps: {', '.join(ran) or 'none'}")
    if run.lines != row["lines"]:
        complaints.append(f"lines {run.lines!r}, expected {row['lines']!r}")
    if run.exit_code != row["code"]:
        complaints.append(f"exit code {run.exit_code}, expected {row['code']}")
    asked = world.log_since(offset)
    for line in row.get("asked", []):
        if line not in asked:
            complaints.append(f"the world was never asked {line!r}")
    for line in row.get("asked_once", []):
        if asked.count(line) != 1:
            complaints.append(f"the world was asked {line!r} {asked.count(line)} times, expected once")
    for line, times in row.get("asked_times", {}).items():
        if asked.count(line) != times:
            complaints.append(f"the world was asked {line!r} {asked.count(line)} times, expected {times}")
    for host in row.get("never", []):
        for line in asked:
            if line.split(" ", 1)[0] == host:
                complaints.append(f"the world was asked {line!r}")
    for host in row.get("unseen", []):
        for line in asked:
            if line.split(" ", 1)[0] == host and not line.endswith(" document"):
                complaints.append(f"the world was asked {line!r}: a page of {host} showed")
    trace = open(os.path.join(folder, "bridge", "bridge.log"), encoding="utf-8").read().splitlines() \
        if os.path.exists(os.path.join(folder, "bridge", "bridge.log")) else []
    said = [line.split(" ", 1)[1] for line in trace]
    for pattern in row.get("bridge_lacks", []):
        for line in said:
            if re.fullmatch(pattern, line):
                complaints.append(f"bridge said {line!r}")
    # The program's one Navigate to its start address is one request, whatever the engine did on its own
    # meanwhile (its first page, the loading page).
    if b"LOADED" in row["lines"]:
        start = urllib.parse.urlsplit(row["start"])
        line = f"{start.hostname} GET {start.path or '/'}{'?' + start.query if start.query else ''} document"
        if line not in row.get("asked_times", {}) and asked.count(line) != 1:
            complaints.append(f"the world was asked {line!r} {asked.count(line)} times, expected once")
    # Faults of any row, whatever it expects. WebView2 hears of its parent's moves only from the host
    # (NotifyParentWindowPositionChanged): a program that leaves a move untold passes nothing that moved its
    # window. WebView2 raises NavigationStarting for every document the view shows, and its host may refuse
    # any: a document that committed without an allowed navigation is one the checkout never had a say on.
    for line in said:
        if line.startswith(("move not notified", "unannounced commit")):
            complaints.append(f"bridge said {line!r}")
    for name in row.get("unsaved", []):
        for path in saved_since(begun_at, name, folder):
            complaints.append(f"a download left {path}")
    for pattern in row.get("bridge_says", []):
        if not any(re.fullmatch(pattern, line) for line in said):
            complaints.append(f"bridge never said {pattern!r}")
    if complaints:
        complaints.append("launch: " + launch_said(run, folder))
        complaints.append("world: " + " | ".join(asked))
        complaints.append("bridge: " + " | ".join(line[:160] for line in trace[-25:]))
    else:
        # A passing row's browser profiles say nothing, and take megabytes.
        if own_profiles:
            shutil.rmtree(profiles, ignore_errors=True)
        shutil.rmtree(os.path.join(folder, "bridge", "profile"), ignore_errors=True)
    return complaints


def windows_timing(row):
    """The row with the bridge's Windows timing (QUILLMOOR_WINDOWS_TIMING=1), where a refused GET goes out
    while the checkout decides: what the row's host must never be asked becomes what it must never show, and
    the requests it sends early must be seen."""
    timed = dict(row, name=row["name"] + " (Windows timing)",
                 env={**row.get("env", {}), "QUILLMOOR_WINDOWS_TIMING": "1"})
    hosts = timed.pop("never", [])
    if hosts:
        timed["unseen"] = hosts
        timed["bridge_lacks"] = row.get("bridge_lacks", []) + [
            rf"to-view source https://{re.escape(host)}/.*" for host in hosts]
    timed["asked"] = row.get("asked", []) + timed.pop("sent_early", [])
    return timed


def refusals_in_both_timings(rows):
    """`rows`, and again in the Windows timing those in which the checkout refuses a navigation (it says
    BLOCKED): a refusal is where that timing can change what the world hears."""
    return rows + [windows_timing(row) for row in rows if any(line.startswith(b"BLOCKED") for line in row["lines"])]


def main(rows):
    checkout, work = (os.path.abspath(a) for a in sys.argv[1:3])
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    display = rig.Display()
    os.environ["DISPLAY"] = display.name
    world = rig.World(os.path.join(work, "world"))
    # Each suite runs its checkouts in a Wine prefix of its own. Windows, the foreground and the keyboard's focus
    # are a Wine server's, shared by all its programs whatever display each shows on: beside another suite's
    # checkouts a row's would lose the foreground to them, and the probe, which finds the checkout by its title,
    # could act on one of theirs.
    wine = rig.WineUser(checkout, f"wineprefix-chromium-{os.path.basename(work)}")
    os.environ["QUILLMOOR_CHROMIUM_PREFIX"] = wine.prefix
    failed = ran = 0
    try:
        # QUILLMOOR_ROWS (a regular expression) picks rows by name when working on a few.
        chosen = re.compile(os.environ.get("QUILLMOOR_ROWS", ""))
        for index, row in enumerate(rows):
            if not chosen.search(row["name"]):
                continue
            complaints = run_row(checkout, work, world, index, row)
            print(("FAIL " if complaints else "ok   ") + row["name"])
            for complaint in complaints:
                print("     " + complaint)
            sys.stdout.flush()
            failed += bool(complaints)
            ran += 1
    finally:
        world.stop()
        left = wine.release()
        display.stop()
    # Every run of the entry point stops what it started; nothing of Wine outlives the suite.
    for process in left:
        print("FAIL still running after the suite: " + process)
    failed += bool(left)
    passed = ran - failed
    # A filter that picks nothing has tested nothing.
    if ran == 0:
        print(f"FAIL no row's name matches QUILLMOOR_ROWS={os.environ.get('QUILLMOOR_ROWS', '')!r}")
        failed += 1
    print(f"{passed} passed, {failed} failed")
    return 1 if failed else 0



"""The example parent as a parent application relies on it: cancelling, its time limit on READY, the checkout
ending with it when it is killed, a title that reaches the window whole, no handle of the parent's own
reaching the checkout, and the prepared start, the address written later with the window hidden until then. Each row runs the parent under Wine on the stand-in runtime and looks at the checkout
from outside with the probe.

Arguments: wine-run, the checkout program, the stand-in WebView2Loader.dll, the parent, the probe, a work
folder."""

import json
import os
import shutil
import signal
import subprocess
import sys
import time

from checkout_rig import check_rows, compare, run_checkout

wine, exe, standin, parent, probe, work = (os.path.abspath(a) for a in sys.argv[1:7])
START = "https://checkout.stripe.com/c/pay/cs_test_1"

# A folder of the suite's own, so its checkouts are told from other suites' by their path.
shutil.rmtree(work, ignore_errors=True)
PROGRAM_FOLDER = os.path.join(work, "program")
os.makedirs(PROGRAM_FOLDER)
PROGRAM = os.path.join(PROGRAM_FOLDER, "quillmoor-checkout.exe")
shutil.copy(exe, PROGRAM)
shutil.copy(standin, os.path.join(PROGRAM_FOLDER, "WebView2Loader.dll"))
shutil.copy(parent, os.path.join(PROGRAM_FOLDER, "parent.exe"))


def windows_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def scenario(name, text):
    path = os.path.join(work, name + ".scn")
    with open(path, "w", encoding="utf-8") as out:
        out.write(text)
    return path


# The provider's page never answers: READY, and nothing after it until the checkout is closed.
NEVER_LOADS = scenario("never-loads", f"web {START} pending\n")
# The runtime never makes the browser view: no READY at all.
NO_READY = scenario("no-ready", "environment pending\n")

# Spaces, quotes, backslashes before a quote and at the end: what a naive quoting breaks.
AWKWARD_TITLE = 'Parent rows: Pay "Quillmoor" \\"now\\" C:\\dir with space\\'

EXIT_0 = b"exit code 0: closed: the customer closed the window, or the auto-close time ran out"
EXIT_10 = b"exit code 10: completed: the store's thanks page was reached (confirm the payment by webhook)"

# The provider's page loads and is paid a few seconds later, time enough to look at the window meanwhile.
PAID_LATER = scenario("paid-later",
                      f"web {START} load\non {START} after 3000 script https://quillmoor.com/thanks\n")
# Long enough for READY to come first on a busy machine: the server's round trip the parent stands for.
SERVER_ROUND_TRIP = ["--prepare-ms", "30000", "--address-after-ms", "5000"]


def running(marker):
    """Linux processes of this suite whose command line holds `marker` (Wine shows a Windows program's own
    command line there), as pid -> command line."""
    found = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/cmdline", "rb") as f:
                command = f.read().replace(b"\0", b" ").decode("utf-8", "replace")
            with open(f"/proc/{entry}/stat", "rb") as f:
                state = f.read().rsplit(b")", 1)[1].split()[0]
        except OSError:
            continue
        if marker in command and state != b"Z":
            found[int(entry)] = command.strip()
    return found


def gone_within(marker, seconds):
    """Empty when no such process is left, waiting for Wine to take killed ones down; else what remains, which
    is then ended so that no row leaves anything behind."""
    deadline = time.monotonic() + seconds
    while (left := running(marker)) and time.monotonic() < deadline:
        time.sleep(0.2)
    for pid in left:
        try:
            os.kill(pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
    return left


def probe_says(command, title):
    result = subprocess.run([wine, probe, command, title], stdin=subprocess.DEVNULL, capture_output=True,
                            timeout=60)
    text = result.stdout.decode("utf-8", "replace").strip()
    try:
        return json.loads(text)
    except ValueError:
        return None


def cancel(proc, complaints):
    """Ctrl+C as a console parent gets it (Wine turns SIGINT into CTRL_C_EVENT), for the parent only."""
    os.kill(proc.pid, signal.SIGINT)


def kill_parent(proc, complaints):
    os.kill(proc.pid, signal.SIGKILL)


def title_reads(title):
    def check(proc, complaints):
        window = probe_says("describe", title)
        if window is None:
            complaints.append(f"no checkout window titled {title!r}")
        elif window["title"] != title:
            complaints.append(f"window title {window['title']!r}, expected {title!r}")
    return check


def only_standard_handles_inheritable(title):
    """A child started with handles to inherit and no handle list gets every inheritable handle of its parent
    (the parent's own standard handles among them); with the list, the checkout holds exactly its three."""
    def check(proc, complaints):
        handles = probe_says("handles", title)
        if handles is None:
            complaints.append(f"the probe could not list the handles of the window titled {title!r}")
        elif len(handles["inheritable"]) != 3:
            complaints.append(f"the checkout holds {len(handles['inheritable'])} inheritable handles "
                              f"(expected its three standard ones): {handles}")
    return check


# What the checkout's environment must keep and lose: every variable that begins with WEBVIEW2_, in any case,
# reaches the runtime; a name that only looks like one, and everything else, is the parent's to pass on.
ENVIRONMENT = {"WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS": "--remote-debugging-port=9222",
               "webview2_user_data_folder": "C:\\elsewhere", "WEBVIEW2X": "kept", "QUILLMOOR_ROW": "kept"}


def environment_lines(lines):
    """The checkout's environment as the probe printed it through the parent, for the rows' names only."""
    names = {name.upper() for name in ENVIRONMENT}
    # The probe's C runtime ends its lines with CR LF.
    lines = [line.rstrip(b"\r") for line in lines]
    return sorted(line for line in lines
                  if line.startswith(b"status: ") and line[8:].split(b"=")[0].upper().decode() in names)


def window_visible(title, visible):
    """The checkout's window is there, hidden or shown as `visible` says."""
    def check(proc, complaints):
        window = probe_says("describe", title)
        if window is None or window.get("visible") is not visible:
            complaints.append(f"the window titled {title!r} is not {'shown' if visible else 'hidden'}: {window!r}")
    return check


def wait_past_limit(limit_ms):
    """Lets the time limit on READY pass: once READY has come it must not fire any more."""
    def wait(proc, complaints):
        time.sleep(limit_ms / 1000 + 1)
    return wait


ROWS = [
    dict(name="Ctrl+C after READY: the close message ends it with CLOSED and 0",
         scenario=NEVER_LOADS, title="Parent rows: cancel", on_ready=[cancel],
         lines=[b"status: READY", b"cancelled: closing the checkout", b"status: CLOSED", EXIT_0], code=0),
    dict(name="no READY within the time limit: the close message ends it with CLOSED and 0",
         scenario=NO_READY, title="Parent rows: no READY", parent_args=["--ready-timeout-ms", "1000"],
         lines=[b"no READY within 1000 ms: closing the checkout", b"status: CLOSED", EXIT_0], code=0),
    dict(name="READY in time: the time limit no longer applies, and a cancel still closes it",
         scenario=NEVER_LOADS, title="Parent rows: limit passed", parent_args=["--ready-timeout-ms", "10000"],
         on_ready=[wait_past_limit(10000), cancel],
         lines=[b"status: READY", b"cancelled: closing the checkout", b"status: CLOSED", EXIT_0], code=0),
    dict(name="the parent killed: the checkout ends with it",
         scenario=NEVER_LOADS, title="Parent rows: parent killed", on_ready=[kill_parent],
         lines=[b"status: READY"], code=-signal.SIGKILL),
    dict(name="a title with spaces, quotes and backslashes reaches the window whole",
         scenario=NEVER_LOADS, title=AWKWARD_TITLE, on_ready=[title_reads(AWKWARD_TITLE), cancel],
         lines=[b"status: READY", b"cancelled: closing the checkout", b"status: CLOSED", EXIT_0], code=0),
    dict(name="no handle of the parent's reaches the checkout",
         scenario=NEVER_LOADS, title="Parent rows: handles",
         on_ready=[only_standard_handles_inheritable("Parent rows: handles"), cancel],
         lines=[b"status: READY", b"cancelled: closing the checkout", b"status: CLOSED", EXIT_0], code=0),
    dict(name="prepared, the address after the server's round trip: hidden until then, shown with the page, paid",
         scenario=PAID_LATER, title="Parent rows: prepared", parent_args=SERVER_ROUND_TRIP,
         on_ready=[window_visible("Parent rows: prepared", False)],
         on_loaded=[window_visible("Parent rows: prepared", True)],
         lines=[b"status: READY", b"writing the start address", b"status: LOADED", b"status: COMPLETED", EXIT_10],
         code=10),
    dict(name="prepared, cancelled before the address: CLOSED and 0, the address never written",
         scenario=PAID_LATER, title="Parent rows: prepared cancel", parent_args=SERVER_ROUND_TRIP,
         on_ready=[window_visible("Parent rows: prepared cancel", False), cancel],
         lines=[b"status: READY", b"cancelled: closing the checkout", b"status: CLOSED", EXIT_0], code=0),
    # The probe in the checkout's place prints the environment it was given, one status line a variable.
    dict(name="no WEBVIEW2_ variable of the parent's reaches the checkout",
         program=probe, program_args=["environment", "Parent rows: environment"], marker="Parent rows: environment", env=ENVIRONMENT,
         filter=environment_lines,
         lines=[b"status: QUILLMOOR_ROW=kept", b"status: WEBVIEW2X=kept"], code=0),
    # A program that makes no window and never answers, in the checkout's place: only the job can end it.
    dict(name="a checkout that does not close when asked is ended through the job",
         program=probe, program_args=["wait", "Parent rows: never shown"], marker="Parent rows: never shown",
         parent_args=["--ready-timeout-ms", "500"],
         lines=[b"no READY within 500 ms: closing the checkout",
                b"the checkout did not close within 5000 ms: ending it",
                b"exit code 3: ended by force: the checkout did not close when asked"], code=3),
]


def run_row(row):
    complaints = []
    program = row.get("program", PROGRAM)
    args = [*row.get("parent_args", []), windows_path(program), START,
            *(row.get("program_args") or ["--title", row["title"]])]

    def on_line(line, proc):
        for action in row.get({b"status: READY": "on_ready", b"status: LOADED": "on_loaded"}.get(line, ""), []):
            action(proc, complaints)

    env = {"QUILLMOOR_STANDIN_SCENARIO": row["scenario"]} if "scenario" in row else row.get("env")
    run = run_checkout(wine, os.path.join(PROGRAM_FOLDER, "parent.exe"), args=args, env=env, timeout=60,
                       on_line=on_line)
    if "filter" in row:
        run.lines = row["filter"](run.lines)
    # Whatever the row did to the parent, the checkout must be gone once the parent is.
    left = gone_within(row.get("marker", windows_path(PROGRAM)), 10)
    if left:
        complaints.append(f"still running after the parent ended: {sorted(left.values())}")
    return complaints + compare(run, row["lines"], row["code"])


check_rows(ROWS, run_row)

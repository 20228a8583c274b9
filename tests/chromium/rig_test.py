"""The real-engine rig's judgement of a run that wrote nothing (road_table.py): started again only when Wine
itself failed to start the program, never when the program ran, and what it says of every such run.

usage: rig_test.py <work folder>"""

import os
import shutil
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from road_table import launch_said, rig_failure  # noqa: E402
from checkout_rig import Run  # noqa: E402  (on the path road_table's rig gives)

WORK = os.path.abspath(sys.argv[1])
RESET = "wine client error:0: recvmsg: Connection reset by peer"
NO_SERVER = ("wine: a wine server seems to be running, but I cannot connect to it.\n"
             "   You probably need to kill that process (it might be pid 4242).")
CRASH = ("wine: Unhandled page fault on read access to 0000000000000000 at address 0000000140001234 "
         "(thread 0024), starting debugger...")
CONNECTED = "12.001 view connected\n12.004 from-view environment C:\\users\\root\\profile\n"

# Each row: what the run gave (bytes written, exit code, timed out), what the row's folder holds (the bridge's
# port and log, Wine's standard error), and the failure the rig names, None where it must not start it again.
ROWS = [
    dict(name="Wine's client cut off by an ending server", code=1, log="", wine=RESET, failure=RESET),
    dict(name="no wineserver to connect to", code=1, log="", wine=NO_SERVER,
         failure="wine: a wine server seems to be running, but I cannot connect to it."),
    dict(name="the same with no bridge log at all", code=1, log=None, wine=RESET, failure=RESET),
    dict(name="the program crashed: its code ran", code=1, log="", wine=CRASH, failure=None),
    dict(name="a view reached the bridge: the program ran", code=1, log=CONNECTED, wine=RESET, failure=None),
    dict(name="a line written: the program ran", code=1, written=b"READY\n", log="", wine=RESET, failure=None),
    dict(name="the program's own code", code=14, log="", wine=RESET, failure=None),
    dict(name="a crash's code", code=5, log="", wine=CRASH, failure=None),
    dict(name="exit code 1 and Wine said nothing: not proven", code=1, log="", wine="", failure=None),
    dict(name="no wine.err: the entry point failed before Wine", code=1, log=None, port=False, wine=None,
         failure=None),
    dict(name="timed out", code=-9, timed_out=True, log="", wine=RESET, failure=None),
]


def lay_out(folder, row):
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(os.path.join(folder, "bridge"))
    if row.get("port", True):
        with open(os.path.join(folder, "bridge", "port"), "w") as port:
            port.write("40001")
    if row["log"] is not None:
        with open(os.path.join(folder, "bridge", "bridge.log"), "w") as log:
            log.write(row["log"])
    if row["wine"] is not None:
        with open(os.path.join(folder, "wine.err"), "w") as errors:
            errors.write("it looks like wine32 is missing\n" + row["wine"] + "\n")


failures = 0
for index, row in enumerate(ROWS):
    folder = os.path.join(WORK, f"row{index}")
    lay_out(folder, row)
    written = row.get("written", b"")
    run = Run(lines=written.split(b"\n")[:-1], exit_code=row["code"], raw=written,
              timed_out=row.get("timed_out", False), wine_said="ninja: no work to do.")
    got = rig_failure(run, folder)
    said = launch_said(run, folder)
    complaints = []
    if got != row["failure"]:
        complaints.append(f"rig failure {got!r}, expected {row['failure']!r}")
    bridge = ("the bridge never started" if not row.get("port", True) else
              "a view reached the bridge" if row["log"] == CONNECTED else "no view ever reached the bridge")
    wine = "Wine said: (nothing)" if row["wine"] is None else (row["wine"] or "wine32").splitlines()[-1]
    for part in (f"exit code {row['code']}", bridge, wine, "the entry point said: ninja: no work to do."):
        if part not in said:
            complaints.append(f"the launch said {said!r}, without {part!r}")
    print(("FAIL " if complaints else "ok   ") + row["name"])
    for complaint in complaints:
        print("     " + complaint)
    failures += bool(complaints)
print(f"{len(ROWS) - failures} passed, {failures} failed")
sys.exit(1 if failures else 0)

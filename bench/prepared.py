"""The prepared start against the ordinary one, for bench/run --prepared: the customer's wait from the moment
the parent writes the start address to LOADED, on the stand-in with a Windows-like start-up and on the Chromium
runtime in the test world, and what a prepared checkout holds while it waits hidden.

The wait is timed by bench-launch inside Wine, from its write to the LOADED line it reads. The page's own load
time is the stand-in's `delay page` on the stand-in, and on Chromium the time the bridge saw from the view's
Navigate to that navigation's completion, in the same run: what the page costs once a browser is up, which is
all a prepared start should leave the customer to wait for."""

import os
import re
import statistics
import subprocess
import sys
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
sys.path.insert(0, str(ROOT / "tests" / "world"))
from world_rig import World  # noqa: E402

# A Windows-like start-up (WebView2's environment and controller take 0.35 s warm, 2-6 s on an ordinary
# machine) and a page's own load time.
STARTUP_HOP_MS = 1500
PAGE_MS = 300
STANDIN_START = "https://checkout.stripe.com/c/pay/cs_bench_prepared"
CHROMIUM_START = "https://checkout.stripe.com/c/pay/cs_test_demo"
# The rest of the server's round trip after READY: long enough that the start-up is behind the checkout when
# the address comes, as when the server takes its usual half second.
AFTER_READY_MS = 500
# A parent's limit, far beyond any run here.
PREPARE_MS = 120000
# The checkout is closed this long after the awaited line (LOADED, or READY for the minute held).
CLOSE_AFTER_MS = 200
# The goal: the prepared wait within 5 % of the page's own load time, or within 50 ms of it.
GOAL_SHARE, GOAL_MS = 0.05, 50.0


def standin_scenario(work):
    path = work / "prepared.scn"
    path.write_text(f"delay environment {STARTUP_HOP_MS}\ndelay controller {STARTUP_HOP_MS}\ndelay page {PAGE_MS}\n"
                    f"web {STANDIN_START} load\n")
    return path


def cases(program, start, awaited="LOADED"):
    """The ordinary start (the address at once) and the prepared one (the address after READY)."""
    return [("ordinary", awaited, "start", start, program),
            ("prepared", awaited, f"READY+{AFTER_READY_MS}", start, f"{program} --prepare-ms {PREPARE_MS}")]


def held_case(program, start):
    """Prepared and never given its address: what it holds while it waits."""
    return [("held", "READY", "never", start, f"{program} --prepare-ms {PREPARE_MS}")]


def line_time(run, name):
    return run["times"].get(name, float("nan"))


def wait_ms(run):
    return line_time(run, "LOADED") - run["written"]


def fault_of(run, case):
    want = ["READY", "LOADED", "CLOSED"] if case != "held" else ["READY", "CLOSED"]
    if run["code"] != 0 or run["lines"] != want:
        return f"{case}: exit {run['code']}, lines {run['lines']}"
    if case != "held" and run["written"] < 0:
        return f"{case}: the address was never written"
    return None


# ---- the Chromium side: the bridge per run, the browser's processes ----

def descendants(pid):
    """Every process below pid, from /proc."""
    children = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                stat = Path(f"/proc/{entry}/stat").read_text()
            except OSError:
                continue
            parent = int(stat.rsplit(")", 1)[1].split()[1])
            children.setdefault(parent, []).append(int(entry))
    found, todo = [], [pid]
    while todo:
        for child in children.get(todo.pop(), []):
            found.append(child)
            todo.append(child)
    return found


def browser_usage(bridge_pid):
    """The Chromium processes the bridge started: their number, proportional set size (KB, shared pages
    divided among the processes sharing them) and CPU time (ms)."""
    ticks = os.sysconf("SC_CLK_TCK")
    count, pss_kb, cpu_ms = 0, 0, 0.0
    for pid in descendants(bridge_pid):
        try:
            rollup = Path(f"/proc/{pid}/smaps_rollup").read_text()
            stat = Path(f"/proc/{pid}/stat").read_text().rsplit(")", 1)[1].split()
        except OSError:
            continue
        found = re.search(r"^Pss:\s+(\d+) kB", rollup, re.MULTILINE)
        count += 1
        pss_kb += int(found.group(1)) if found else 0
        cpu_ms += (int(stat[11]) + int(stat[12])) * 1000.0 / ticks
    return {"processes": count, "pss_kb": pss_kb, "cpu_ms": cpu_ms}


def clock_skew_s():
    """How far Wine's performance counter (the system's raw monotonic clock) is from the bridge's
    time.monotonic() (the slewed one): they part by a fraction of a second over a day."""
    return time.clock_gettime(time.CLOCK_MONOTONIC_RAW) - time.monotonic()


def page_load_ms(bridge_log, start):
    """From the view's Navigate to the start address to that navigation's completion, as the bridge saw it;
    also both moments on the bridge's clock (the system's monotonic one)."""
    asked = number = None
    for line in bridge_log.read_text(errors="replace").splitlines():
        at, _, text = line.partition(" ")
        if asked is None and text == f"from-view navigate {start}":
            asked = float(at)
        elif asked is not None and number is None and text.startswith(f"to-view starting ") and \
                text.split()[3] == start:
            number = text.split()[2]
        elif number is not None and text.startswith(f"to-view completed {number} "):
            return (float(at) - asked) * 1000, asked, float(at)
    return float("nan"), None, None


class Chromium:
    """The test world, and a bridge of its own for each run: the bridge serves one program and ends with it,
    closing its Chromium, so every start, ordinary or prepared, starts Chromium as WebView2 starts its browser."""

    def __init__(self, work, launch, windows_path):
        self.work = work
        self.launch = launch
        self.windows_path = windows_path
        program = work / "chromium"
        program.mkdir(parents=True, exist_ok=True)
        win = ROOT / "build" / "windows"
        (program / "quillmoor-checkout.exe").write_bytes((win / "quillmoor-checkout.exe").read_bytes())
        (program / "WebView2Loader.dll").write_bytes((win / "chromium" / "WebView2Loader.dll").read_bytes())
        self.program = windows_path(program / "quillmoor-checkout.exe")
        self.world = World(str(work / "world"))
        self.count = 0

    def run(self, plan_rows, round_number, watch=False, close_after_ms=CLOSE_AFTER_MS):
        self.count += 1
        folder = self.work / f"bridge-{self.count}"
        folder.mkdir(parents=True, exist_ok=True)
        for name in ("port", "bridge.log"):
            (folder / name).unlink(missing_ok=True)
        bridge = subprocess.Popen([sys.executable, str(ROOT / "chromium" / "bridge.py"), str(folder),
                                   *self.world.chromium_args], stdin=subprocess.DEVNULL,
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        deadline = time.monotonic() + 30
        while not (folder / "port").exists() or not (folder / "port").read_text():
            if bridge.poll() is not None or time.monotonic() > deadline:
                raise SystemExit("the Chromium bridge did not start")
            time.sleep(0.05)
        browser = []
        try:
            runs, _, held = self.launch(plan_rows, 1, watch=watch, close_after_ms=close_after_ms,
                                        env_extra={"QUILLMOOR_CHROMIUM_BRIDGE": (folder / "port").read_text()},
                                        on_held=lambda held: browser.append(browser_usage(bridge.pid)))
        finally:
            try:
                bridge.wait(timeout=30)
            except subprocess.TimeoutExpired:
                bridge.kill()
                bridge.wait()
        skew = clock_skew_s()
        for run in runs:
            run["round"] = round_number
            run["page_ms"], asked, done = page_load_ms(folder / "bridge.log", CHROMIUM_START)
            # The bridge's moments on the launcher's clock, in ms from the process's start.
            if asked is not None:
                run["page_asked"] = (asked + skew - run["clock"]) * 1000
                run["page_done"] = (done + skew - run["clock"]) * 1000
        for sample, usage in zip(held, browser):
            sample["browser"] = usage
        return runs, held

    def stop(self):
        self.world.stop()


def summary(runs, page_of):
    """Medians over the rounds: the waits, the page's own time, and the prepared wait against both."""
    by = {case: [run for run in runs if run["case"] == case] for case in ("ordinary", "prepared")}
    prepared = by["prepared"]
    pages = [page_of(run) for run in prepared]
    over = [wait_ms(run) - page_of(run) for run in prepared]
    rounds = {run["round"]: run for run in by["ordinary"]}
    against_ordinary = [wait_ms(run) / wait_ms(rounds[run["round"]]) for run in prepared if run["round"] in rounds]
    page = statistics.median(pages)
    prepared_wait = statistics.median(wait_ms(run) for run in prepared)
    bridged = [run for run in prepared if run.get("page_asked") is not None]
    # Where the time beyond the page goes, where the bridge saw the page: before its Navigate, after its end.
    parts = {"to_navigate": statistics.median(run["page_asked"] - run["written"] for run in bridged),
             "after_page": statistics.median(line_time(run, "LOADED") - run["page_done"] for run in bridged)} \
        if bridged else {}
    parts["to_shown"] = statistics.median(run["shown"] - run["written"] for run in prepared)
    return {**parts,
        "rounds": len(prepared),
        "ordinary_wait": statistics.median(wait_ms(run) for run in by["ordinary"]),
        "ordinary_ready_to_loaded": statistics.median(line_time(run, "LOADED") - line_time(run, "READY")
                                                      for run in by["ordinary"]),
        "prepared_wait": prepared_wait,
        "prepared_wait_range": [min(map(wait_ms, prepared)), max(map(wait_ms, prepared))],
        "page": page,
        "over_page": statistics.median(over),
        "ratio_to_page": statistics.median(wait_ms(run) / page_of(run) for run in prepared),
        "ratio_to_ordinary": statistics.median(against_ordinary),
        "goal": statistics.median(over) <= max(GOAL_SHARE * page, GOAL_MS),
    }


def timeline_of(run, clock_offset_ms=0.0):
    """The moments of one run, in ms from its process's start."""
    moments = {"READY": line_time(run, "READY"), "address written": run["written"],
               "window shown": run["shown"], "LOADED": line_time(run, "LOADED")}
    if run.get("page_asked") is not None:
        moments["Navigate (bridge)"] = run["page_asked"]
        moments["page loaded (bridge)"] = run["page_done"]
    return {"case": run["case"], "moments": moments}


def median_round(runs):
    """The timeline of the round whose prepared wait is the median one: both its starts."""
    prepared = sorted((run for run in runs if run["case"] == "prepared"), key=wait_ms)
    middle = prepared[len(prepared) // 2]["round"]
    return [timeline_of(run) for run in runs if run["round"] == middle]


def held_summary(held):
    """At READY and a minute later: the checkout's working set and private bytes, its CPU over the minute,
    and on Chromium the browser's own processes."""
    first, last = held[0], held[-1]
    out = {"seconds": (last["ms"] - first["ms"]) / 1000, "ws_kb": [first["ws"] / 1024, last["ws"] / 1024],
           "private_kb": [first["private"] / 1024, last["private"] / 1024], "cpu_ms": last["cpu"] - first["cpu"]}
    if "browser" in first and "browser" in last:
        out["browser_processes"] = last["browser"]["processes"]
        out["browser_pss_kb"] = [first["browser"]["pss_kb"], last["browser"]["pss_kb"]]
        out["browser_cpu_ms"] = last["browser"]["cpu_ms"] - first["browser"]["cpu_ms"]
    return out


def measure(launch, work, windows_path, standin_program, rounds, chromium_rounds, hold_ms):
    """Everything bench/run --prepared reports, as one record (also written as JSON for bench/timeline.py)."""
    faults = []
    work.mkdir(parents=True, exist_ok=True)
    env = {"QUILLMOOR_STANDIN_SCENARIO": windows_path(standin_scenario(work))}
    record = {"startup_hop_ms": STARTUP_HOP_MS, "page_ms": PAGE_MS, "after_ready_ms": AFTER_READY_MS,
              "goal": {"share": GOAL_SHARE, "ms": GOAL_MS}}

    # The stand-in: interleaved rounds, after a warm-up round; both cases watched for their window alike.
    runs, _, shown_standin = launch(cases(standin_program, STANDIN_START), rounds + 1, env_extra=env, watch=True,
                                    close_after_ms=CLOSE_AFTER_MS)
    runs = [run for run in runs if run["round"] > 0]
    faults += [f"stand-in {fault}" for run in runs if (fault := fault_of(run, run["case"]))]
    record["standin"] = summary(runs, lambda run: PAGE_MS)
    record["standin"]["timeline"] = median_round(runs)
    record["standin"]["loaded_ws_kb"] = statistics.median(
        sample["ws"] / 1024 for sample in shown_standin if sample["case"] == "ordinary" and sample["ms"] == 0)
    _, _, held = launch(held_case(standin_program, STANDIN_START), 1, env_extra=env, close_after_ms=hold_ms)
    record["standin"]["held"] = held_summary(held)

    # Chromium: a bridge and a browser for each run, the cases taking turns in leading.
    chromium = Chromium(work, launch, windows_path)
    try:
        chromium_runs, loaded_ws = [], []
        for number in range(chromium_rounds + 1):
            both = cases(chromium.program, CHROMIUM_START)
            for row in (both if number % 2 else both[::-1]):
                found, held_at = chromium.run([row], number, watch=True)
                chromium_runs += found if number > 0 else []
                loaded_ws += [s["ws"] / 1024 for s in held_at if s["case"] == "ordinary" and s["ms"] == 0]
        faults += [f"chromium {fault}" for run in chromium_runs if (fault := fault_of(run, run["case"]))]
        record["chromium"] = summary(chromium_runs, lambda run: run["page_ms"])
        record["chromium"]["timeline"] = median_round(chromium_runs)
        record["chromium"]["loaded_ws_kb"] = statistics.median(loaded_ws) if loaded_ws else float("nan")
        _, held = chromium.run(held_case(chromium.program, CHROMIUM_START), 0, close_after_ms=hold_ms)
        record["chromium"]["held"] = held_summary(held)
    finally:
        chromium.stop()
    record["faults"] = faults
    return record


def rows(record):
    """The table bench/run prints: (what, value, base, ratio, bound, verdict)."""
    out = []
    for name, what in (("standin", f"stand-in, start-up {STARTUP_HOP_MS} + {STARTUP_HOP_MS} ms, page {PAGE_MS} ms"),
                       ("chromium", "Chromium, the test world's demo page")):
        part = record.get(name)
        if not part:
            continue
        page = part["page"]
        bound = max(GOAL_SHARE * page, GOAL_MS)
        out.append((f"{what}: {part['rounds']} rounds (median ms)", "", "", "", "", ""))
        out.append(("  the page's own load time" + (" (the scenario's)" if name == "standin" else
                                                    " (the bridge: Navigate to its completion)"),
                    f"{page:.0f}", "", "", "", ""))
        out.append(("  ordinary start: address written to LOADED", f"{part['ordinary_wait']:.0f}", f"{page:.0f}",
                    f"{part['ordinary_wait'] / page:.2f}", "", ""))
        out.append(("  prepared, address 500 ms after READY: written to LOADED", f"{part['prepared_wait']:.0f}",
                    f"{page:.0f}", f"{part['ratio_to_page']:.3f}", "", ""))
        out.append(("  of which beyond the page's own time (ms)", f"{part['over_page']:+.0f}", "", "",
                    f"<= {bound:.0f}", "ok" if part["goal"] else "OVER"))
        out.append(("    of it: the address written to the window shown", f"{part['to_shown']:.0f}", "", "", "", ""))
        if "to_navigate" in part:
            out.append(("    of it: the address written to the bridge's Navigate / the page's end to LOADED",
                        f"{part['to_navigate']:.0f} / {part['after_page']:.0f}", "", "", "", ""))
        out.append(("  prepared against ordinary, per round", "", "", f"{part['ratio_to_ordinary']:.3f}", "", ""))
        out.append(("  for reference: the ordinary start's READY to LOADED", f"{part['ordinary_ready_to_loaded']:.0f}",
                    "", "", "", ""))
        held = part["held"]
        out.append((f"  held prepared {held['seconds']:.0f} s, hidden: checkout working set at READY / at the end (KB)",
                    f"{held['ws_kb'][0]:.0f} / {held['ws_kb'][1]:.0f}", f"{part['loaded_ws_kb']:.0f}",
                    f"{held['ws_kb'][1] / part['loaded_ws_kb']:.3f}", "", ""))
        out.append(("    its private bytes at READY / at the end (KB)",
                     f"{held['private_kb'][0]:.0f} / {held['private_kb'][1]:.0f}", "", "", "", ""))
        out.append(("    its CPU time over that time (ms)", f"{held['cpu_ms']:.0f}", "", "", "", ""))
        if "browser_pss_kb" in held:
            out.append((f"    Chromium's {held['browser_processes']} processes: PSS at READY / at the end (KB)",
                        f"{held['browser_pss_kb'][0]:.0f} / {held['browser_pss_kb'][1]:.0f}", "", "", "", ""))
            out.append(("    Chromium's CPU time over that time (ms)", f"{held['browser_cpu_ms']:.0f}", "", "", "",
                        ""))
    return out

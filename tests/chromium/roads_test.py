"""The roads of a checkout on a real Chromium: the unchanged program under Wine with the Chromium-backed
runtime beside it (through scripts/chromium-checkout), in the test world, with a person's steps as real
clicks and keys. Each row states the status lines and exit code a parent reads, and what the world's access
log must and must not show.

usage: roads_test.py <scripts/chromium-checkout> <work folder>"""

import os
import re
import shutil
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import real_rig as rig  # noqa: E402

checkout, work = (os.path.abspath(a) for a in sys.argv[1:3])
shutil.rmtree(work, ignore_errors=True)
os.makedirs(work)
ROW_LIMIT_S = 90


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


def click(title, fraction):
    def step(world, offset):
        rig.click_page(title, fraction)
        return []
    return step


def press(title, key):
    def step(world, offset):
        rig.keys_to_page(title, key)
        return []
    return step


def close_button(world, offset):
    rig.click_close_button()
    return []


def view_over_checkout(world, offset):
    """(xdotool reads POSIX regular expressions.) Chromium's window covers the checkout window above its footer exactly, and lays the page out at the
    view's zoom (0.7): 560 x 716 pixels hold 800 x 1023 CSS pixels."""
    page = rig.geometry(rig.find_window(r"metrics 800x1023 scale 0\.(7|69[0-9]*)( \(ready\))?"))
    x, y, width, height = rig.geometry(rig.find_window(rig.CHECKOUT_TITLE))
    expected = (x, y, width, height - rig.FOOTER_HEIGHT)
    return [] if page == expected else [f"Chromium's window at {page}, expected {expected}"]


READY_LOADED = [b"READY", b"LOADED"]
PAY = "https://checkout.stripe.com/c/pay/cs_test_1"

ROWS = [
    dict(name="paid through 3-D Secure: the customer confirms inside the issuer's frame", start=PAY,
         steps=[click_until("Stripe Checkout", 0.25, "checkout.stripe.com GET /c/pay/cs_test_1/3ds document"),
                click_until("Stripe Checkout: authentication", 0.25,
                            "acs.bank.example POST /challenge/confirm iframe")],
         lines=READY_LOADED + [b"COMPLETED"], code=10,
         asked=["acs.bank.example GET /challenge iframe"],
         # The frame's navigations are the page's own: never put to the checkout's decision.
         bridge_lacks=[r"to-view starting \d+ https://acs\.bank\.example/.*"]),
    dict(name="the view lies over the checkout above its footer, at its zoom; the Close button closes",
         start="https://checkout.stripe.com/c/pay/metrics", steps=[view_over_checkout, close_button],
         lines=READY_LOADED + [b"CLOSED"], code=0),
    dict(name="Escape pressed in the page closes", start=PAY, steps=[press("Stripe Checkout", "Escape")],
         lines=READY_LOADED + [b"CLOSED"], code=0),
    dict(name="a foreign link clicked is refused before it is asked for; the checkout goes on",
         start="https://checkout.stripe.com/c/pay/foreign",
         steps=[click("Stripe Checkout: foreign link", 0.25)],
         on={b"BLOCKED evil.example": [click("Stripe Checkout: foreign link", 0.75)]},
         lines=READY_LOADED + [b"BLOCKED evil.example", b"COMPLETED"], code=10, never=["evil.example"]),
    dict(name="a server redirect to the issuer is an excursion, and its script leads back to completion",
         start="https://checkout.stripe.com/c/pay/to-bank", steps=[click("Stripe Checkout: excursions", 0.25)],
         lines=READY_LOADED + [b"COMPLETED"], code=10, asked=["acs.bank.example GET /3ds document"]),
    dict(name="a script redirect to the issuer is an excursion too",
         start="https://checkout.stripe.com/c/pay/to-bank", steps=[click("Stripe Checkout: excursions", 0.75)],
         lines=READY_LOADED + [b"COMPLETED"], code=10, asked=["acs.bank.example GET /3ds document"]),
    dict(name="back to the store unpaid: the cancel hint, then Escape", start=PAY,
         steps=[click("Stripe Checkout", 0.75)], on={b"CANCELHINT": [press("Quillmoor cart", "Escape")]},
         lines=READY_LOADED + [b"CANCELHINT", b"CLOSED"], code=0, asked=["quillmoor.com GET /cart document"]),
    # A pop-up never opens a window: an allowed address opens in the view, once; a foreign one is refused
    # there, and the window Chromium made for it never asks for anything.
    dict(name="a pop-up to the provider opens in the view", start="https://checkout.stripe.com/c/pay/popups",
         steps=[click("Stripe Checkout: pop-ups", 0.25)],
         on={b"POPUP hooks.stripe.com": [click("Stripe help", 0.25)]},
         lines=READY_LOADED + [b"POPUP hooks.stripe.com", b"COMPLETED"], code=10,
         asked_once=["hooks.stripe.com GET /help document"]),
    dict(name="a foreign pop-up from a link with target=_blank is refused and never asked for",
         start="https://checkout.stripe.com/c/pay/popups", steps=[click("Stripe Checkout: pop-ups", 0.75)],
         on={b"BLOCKED evil.example": [press("Stripe Checkout: pop-ups", "Escape")]},
         lines=READY_LOADED + [b"POPUP evil.example", b"BLOCKED evil.example", b"CLOSED"], code=0,
         never=["evil.example"]),
    # Chromium loads a 404 answer as a page; WebView2 reports it as a failure without a network error.
    dict(name="a 404 page ends the checkout", start="https://checkout.stripe.com/c/pay/no-such-session",
         lines=[b"READY", b"FAILCODE unknown", b"LOADFAIL web error 0", b"CLOSED"], code=11),
    dict(name="a certificate nobody trusts", start="https://badcert.stripe.com/c/pay/cs_test_1",
         lines=[b"READY", b"FAILCODE tls", b"LOADFAIL web error 5", b"CLOSED"], code=11, never=["badcert.stripe.com"]),
    dict(name="a host that does not resolve", start="https://nowhere.stripe.com/c/pay/cs_test_1",
         lines=[b"READY", b"FAILCODE dns", b"LOADFAIL web error 13", b"CLOSED"], code=11),
    dict(name="a host that refuses the connection", start="https://down.stripe.com/c/pay/cs_test_1",
         lines=[b"READY", b"FAILCODE unknown", b"LOADFAIL web error 12", b"CLOSED"], code=11),
]



def run_row(world, index, row):
    offset = world.log_size()
    folder = os.path.join(work, f"row{index}")
    complaints = []
    # A row's steps run once LOADED arrives; its `on` steps once their own line does.
    triggers = {b"LOADED": row.get("steps", []), **row.get("on", {})}

    def on_line(line, proc):
        for step in triggers.pop(line, []):
            try:
                said = step(world, offset)
            except RuntimeError as error:
                said = [str(error)]
            if said:
                complaints.extend(said)
                return

    args = [a for arg in world.chromium_args for a in ("--chromium-arg", arg)]
    # The entry point stands where the rig puts Wine: run as `env <entry point> <arguments>`.
    run = rig.run_checkout("env", checkout, args=args, stdin=(row["start"] + "\n").encode(),
                           env={"QUILLMOOR_CHROMIUM_WORK": folder}, timeout=ROW_LIMIT_S, on_line=on_line)
    if run.timed_out:
        complaints.append("timed out")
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
    for host in row.get("never", []):
        for line in asked:
            if line.split(" ", 1)[0] == host:
                complaints.append(f"the world was asked {line!r}")
    trace = open(os.path.join(folder, "bridge", "bridge.log"), encoding="utf-8").read().splitlines() \
        if os.path.exists(os.path.join(folder, "bridge", "bridge.log")) else []
    for pattern in row.get("bridge_lacks", []):
        for line in trace:
            if re.fullmatch(pattern, line.split(" ", 1)[1]):
                complaints.append(f"bridge said {line!r}")
    if complaints:
        complaints.append("world: " + " | ".join(asked))
        complaints.append("bridge: " + " | ".join(line[:160] for line in trace[-25:]))
    return complaints


def main():
    display = rig.Display()
    os.environ["DISPLAY"] = display.name
    world = rig.World(os.path.join(work, "world"))
    failed = ran = 0
    try:
        # QUILLMOOR_ROWS (a regular expression) picks rows by name when working on a few.
        chosen = re.compile(os.environ.get("QUILLMOOR_ROWS", ""))
        for index, row in enumerate(ROWS):
            if not chosen.search(row["name"]):
                continue
            complaints = run_row(world, index, row)
            print(("FAIL " if complaints else "ok   ") + row["name"])
            for complaint in complaints:
                print("     " + complaint)
            sys.stdout.flush()
            failed += bool(complaints)
            ran += 1
    finally:
        world.stop()
        display.stop()
    print(f"{ran - failed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())

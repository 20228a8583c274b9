"""The browser view end to end on the stand-in runtime: the start-up hops and the roads a checkout can take,
read as a parent application reads them (status lines, exit code) and, where the order of calls matters,
from the stand-in's trace of what the program asked of it.

Arguments: wine-run, the program, the stand-in WebView2Loader.dll, the parent that drops LOCALAPPDATA, a work
folder, the probe that closes or moves a window as another program would."""

import json
import os
import re
import signal
import subprocess
import sys
import threading
import time

from checkout_rig import WineSession, check_rows, ending, probe_once_traced, program_beside_standin, run_checkout
from trace_checks import check_trace_count, check_trace_has, check_trace_lacks, check_trace_order, judge

wine, exe, standin, no_appdata_parent, work, probe = (os.path.abspath(a) for a in sys.argv[1:7])
SCENARIOS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "scenarios")
START = "https://checkout.stripe.com/c/pay/cs_test_1"

# One program folder for every row: the program with the stand-in beside it, as a shipped program carries
# Microsoft's loader.
PROGRAM = program_beside_standin(work, exe, standin)


def windows_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def scenario_text(row):
    if "scenario" in row:
        return open(os.path.join(SCENARIOS, row["scenario"]), encoding="utf-8").read()
    if "popup" in row:
        template = open(os.path.join(SCENARIOS, "popups.scn.in"), encoding="utf-8").read()
        return row.get("prefix", "") + template.replace("@TARGET@", row["popup"])
    return row["inline"]


def calls(trace):
    return [line for line in trace if line.startswith("call ")]


# A backslash in a trace text, written as it is or escaped.
BACKSLASH = r"(?:\\|\\x5C)"

SETUP_CALLS = [
    r"call Loader\.CreateCoreWebView2EnvironmentWithOptions browserFolder=\(null\) "
    r"userDataFolder=[A-Z]:\S+" + BACKSLASH + "Quillmoor" + BACKSLASH + r"checkout-profile options=\(null\) "
    r"handler=set apartment=sta",
    r"call Environment\.CreateCoreWebView2Controller hwnd=0x0*[1-9A-F][0-9A-F]*",
    r"call Controller\.get_CoreWebView2",
    r"call Controller\.put_ZoomFactor zoom=0\.7",
    # The client area at 96 DPI less the footer bar: 560 x (760 - 44).
    r"call Controller\.put_Bounds left=0 top=0 right=560 bottom=716",
    r"call WebView\.get_Settings",
    r"call Settings\.put_AreHostObjectsAllowed value=0",
    r"call Settings\.put_IsWebMessageEnabled value=0",
    r"call Settings\.put_AreDefaultContextMenusEnabled value=0",
    r"call Controller\.add_AcceleratorKeyPressed handler=set",
    r"call WebView\.add_NavigationStarting handler=set",
    r"call WebView\.add_NewWindowRequested handler=set",
    r"call WebView\.add_NavigationCompleted handler=set",
    r"call Controller\.add_MoveFocusRequested handler=set",
    r"call WebView\.add_ProcessFailed handler=set",
    r"call WebView\.NavigateToString length=[1-9][0-9]*",
]


def check_setup(trace, lines):
    """The start-up calls in their order, with their arguments, and nothing between them."""
    seen = calls(trace)[:len(SETUP_CALLS)]
    complaints = []
    for index, pattern in enumerate(SETUP_CALLS):
        if index >= len(seen) or not re.fullmatch(pattern, seen[index]):
            complaints.append(f"setup call {index}: {seen[index] if index < len(seen) else None!r} "
                              f"does not match {pattern!r}")
            break
    return complaints


def handlers_held_by_runtime_only(*registered):
    """Each handler object is kept alive by the runtime's references alone once handed over: when the runtime
    takes its reference the count is 2 (the creator's one plus the runtime's), a completion handler is freed
    when the runtime lets it go, and at the end a registered handler's count is the runtime's one reference.
    `registered` names the handlers to look at then; the one whose Invoke ended the process is still counted
    by the runtime's call in progress."""
    def check(trace, lines):
        complaints = []
        for name in ("AcceleratorKeyPressedHandler", "NavigationStartingHandler", "NewWindowRequestedHandler",
                     "NavigationCompletedHandler", "MoveFocusRequestedHandler", "ProcessFailedHandler",
                     "EnvironmentCompletedHandler", "ControllerCompletedHandler"):
            taken = [line for line in trace if line.startswith(f"handler {name} taken ")]
            if taken != [f"handler {name} taken refs=2"]:
                complaints.append(f"{name}: taken lines {taken!r}")
        for name in ("EnvironmentCompletedHandler", "ControllerCompletedHandler"):
            dropped = [line for line in trace if line.startswith(f"handler {name} dropped ")]
            if dropped != [f"handler {name} dropped refs=0"]:
                complaints.append(f"{name}: not freed once the runtime let go: {dropped!r}")
        for name in registered:
            held = [line for line in trace if line.startswith(f"held {name} ")]
            if held != [f"held {name} refs=1"]:
                complaints.append(f"{name}: at the end {held!r}, expected only the runtime's reference")
        return complaints
    return check


def check_only_after(mark, pattern):
    """A line matches `pattern` after the test's own `mark` line in the trace, and none before it."""
    def check(trace, lines):
        if mark not in trace:
            return [f"the trace has no {mark!r}: the probe never acted"]
        at = trace.index(mark)
        before = [line for line in trace[:at] if re.fullmatch(pattern, line)]
        after = [line for line in trace[at:] if re.fullmatch(pattern, line)]
        return ([f"{pattern!r} already before {mark!r}: {before!r}"] if before else []) + \
               ([] if after else [f"no trace line matches {pattern!r} after {mark!r}"])
    return check


ENVIRONMENT_REQUEST = r"call Loader\.CreateCoreWebView2EnvironmentWithOptions .*"


def attempts(hop, expected):
    """How often the stand-in was asked for the environment or the controller."""
    return check_trace_count(rf"attempt {hop} number=\d+ outcome=\S+( result=0x[0-9A-F]{{8}})?", expected)


PAID = [b"READY", b"LOADED", b"COMPLETED"]
# What a failed browser writes: the same whatever ends it (its own failure, or a close in the second after).
FAILED = ending("closed after the browser failed")["lines"]
PAY = f"web {START} load\non {START} after 0 script https://quillmoor.com/thanks?session=cs_test_1\n"
# A key that fails to close shows as "COMPLETED" rather than as a wait for the time limit.
COMPLETE_LATER = f"on {START} after 300 script https://quillmoor.com/thanks\n"
RECEIPT = "https://checkout.stripe.com/receipt/cs_test_1.pdf"

ROWS = [
    # Start-up.
    dict(name="paid checkout: READY, LOADED, COMPLETED; the set-up calls in order", scenario="paid_checkout.scn",
         lines=PAID, code=10,
         checks=[check_setup, handlers_held_by_runtime_only("AcceleratorKeyPressedHandler",
                                                            "NewWindowRequestedHandler",
                                                            "NavigationCompletedHandler",
                                                            "MoveFocusRequestedHandler",
                                                            "ProcessFailedHandler")]),
    dict(name="READY once, after the loading page was asked for, before any navigation event",
         scenario="paid_checkout.scn", into_trace=True),
    # Never a folder at the drive's root, where every user could read the provider's cookies.
    dict(name="without LOCALAPPDATA the profile is in the user's known local application data folder",
         scenario="paid_checkout.scn", no_appdata=True, lines=PAID, code=10,
         checks=[check_trace_has(r"call Loader\.CreateCoreWebView2EnvironmentWithOptions browserFolder=\(null\) "
                                 r"userDataFolder=C:" + BACKSLASH + r"users" + BACKSLASH + r"[^\s\\]+" + BACKSLASH +
                                 r"AppData" + BACKSLASH + r"Local" + BACKSLASH + "Quillmoor" + BACKSLASH +
                                 "checkout-profile .*")]),
    # A runtime that takes no request at all is not asked again.
    dict(name="environment refused at once: NORUNTIME alone, 14, after one attempt",
         inline="environment refuse 0x80070002\n", lines=[b"NORUNTIME"], code=14,
         checks=[attempts("Environment", 1), attempts("Controller", 0)]),
    # A hop that fails is asked for again from a new environment, four times after the first (about 3 s), and
    # only then does the checkout give up.
    dict(name="environment completes with a failure every time: 5 attempts, then NORUNTIME",
         inline="environment fail 0x80004005\n", lines=[b"NORUNTIME"], code=14,
         checks=[attempts("Environment", 5), attempts("Controller", 0)]),
    dict(name="environment completes without an object every time: 5 attempts, then NORUNTIME",
         inline="environment null\n", lines=[b"NORUNTIME"], code=14,
         checks=[attempts("Environment", 5), attempts("Controller", 0)]),
    dict(name="controller completes with a failure every time: 5 attempts from 5 environments, then NORUNTIME",
         inline="controller fail 0x80070005\n", lines=[b"NORUNTIME"], code=14,
         checks=[check_trace_lacks(r"call WebView\..*"), attempts("Controller", 5),
                 check_trace_count(ENVIRONMENT_REQUEST, 5)]),
    dict(name="controller completes without an object every time: 5 attempts, then NORUNTIME",
         inline="controller null\n", lines=[b"NORUNTIME"], code=14,
         checks=[check_trace_lacks(r"call Controller\..*"), attempts("Controller", 5)]),
    dict(name="controller refused at once every time: 5 attempts, then NORUNTIME, 14",
         inline="controller refuse 0x80004005\n", lines=[b"NORUNTIME"], code=14,
         checks=[check_trace_lacks(r"call Controller\..*"), attempts("Controller", 5),
                 check_trace_count(ENVIRONMENT_REQUEST, 5)]),
    dict(name="environment fails once: asked again, then paid", inline="environment fail 0x80004005 1\n" + PAY,
         lines=PAID, code=10, checks=[attempts("Environment", 2), attempts("Controller", 1)]),
    # While it is asked again the window is live: a close message from another program ends the checkout as
    # a close, and no NORUNTIME follows.
    dict(name="controller failing every time: a close message while it is asked again closes, no NORUNTIME",
         inline="controller fail 0x80004005\n", title="Retrying start-up",
         probe=("\nevent ControllerCompleted result=0x80004005 ", ["close"]), lines=[b"CLOSED"], code=0),
    # A controller that is slow to come: the window, shown all along, still closes: "CLOSED" and no "READY".
    dict(name="window auto-closed before the controller is ready: CLOSED, no READY",
         inline="controller pending\n", args=["--auto-close-ms", "1"], lines=[b"CLOSED"], code=0),
    # The view follows its window: told after another program moved it.
    dict(name="the window moved by another program: the view is told after the move", inline=f"web {START} load\n",
         title="Moved window", probe=(f"\nevent SourceChanged uri={START}\n", ["move", "close"]),
         lines=[b"READY", b"LOADED", b"CLOSED"], code=0,
         checks=[check_only_after("probe move", r"call Controller\.NotifyParentWindowPositionChanged")]),

    # The roads.
    dict(name="start host does not resolve", scenario="start_host_unresolved.scn",
         lines=[b"READY", b"FAILCODE dns", b"LOADFAIL web error 13", b"CLOSED"], code=11),
    dict(name="cancel hint written once", scenario="cancel_hint_once.scn",
         lines=[b"READY", b"LOADED", b"CANCELHINT", b"CLOSED"], code=0),
    dict(name="3-D Secure excursion", scenario="three_d_secure.scn",
         lines=[b"READY", b"LOADED", b"BLOCKED acs.bank.example", b"COMPLETED"], code=10,
         checks=[check_trace_order(r"event NavigationStarting id=\d+ uri=https://acs2\.bank\.example/step2 user=1 "
                                   r"redirected=0", r"event SourceChanged uri=https://acs2\.bank\.example/step2",
                                   r"event SourceChanged uri=https://hooks\.stripe\.com/3ds/return",
                                   r"event NavigationStarting id=\d+ uri=https://acs\.bank\.example/3ds/again user=1 "
                                   r"redirected=0", r"event NavigationCanceled id=\d+")]),
    dict(name="click to a foreign host refused, the view stays", scenario="foreign_click.scn",
         lines=[b"READY", b"LOADED", b"BLOCKED evil.example", b"CLOSED"], code=0,
         checks=[check_trace_has(r"event NavigationCanceled id=\d+")]),
    dict(name="loading page fails: the start address opens all the same", scenario="loading_page_fails.scn",
         lines=[b"READY", b"LOADED", b"CLOSED"], code=0),
    dict(name="Escape's key-up, Alt+Escape's key-up and Enter do not close", scenario="keys.scn",
         lines=PAID, code=10),
    dict(name="Escape key-down in the view closes",
         inline=f"web {START} load\non {START} after 0 report\non {START} after 50 key keydown 27\n{COMPLETE_LATER}",
         lines=[b"READY", b"LOADED", b"CLOSED"], code=0,
         checks=[handlers_held_by_runtime_only("NavigationStartingHandler")]),
    dict(name="Alt+Escape (system key-down) in the view closes",
         inline=f"web {START} load\non {START} after 0 key syskeydown 27\n{COMPLETE_LATER}",
         lines=[b"READY", b"LOADED", b"CLOSED"], code=0),
    dict(name="start address on the store's thanks page completes at once", start="https://quillmoor.com/thanks",
         inline="", lines=[b"READY", b"COMPLETED"], code=10),
    # As on the real engine (tests/chromium/roads_test.py): a 4xx page loads, but unsuccessfully.
    dict(name="a 404 page ends the checkout", inline=f"web {START} http 404\n",
         lines=[b"READY", b"FAILCODE unknown", b"LOADFAIL web error 0", b"CLOSED"], code=11),
    # A 5xx page loads like any page, there as here; the customer closes it.
    dict(name="a 503 page shows as loaded", inline=f"web {START} http 503\non {START} after 0 key keydown 27\n",
         lines=[b"READY", b"LOADED", b"CLOSED"], code=0),
    dict(name="a cancelled load (status 14) is ignored",
         inline=f"web {START} load\non {START} after 0 script https://hooks.stripe.com/x\n"
                f"web https://hooks.stripe.com/x fail 14\non {START} after 300 key keydown 27\n",
         lines=[b"READY", b"LOADED", b"CLOSED"], code=0),
    # A link that downloads a file completes unsuccessfully with status 9 (Windows' CONNECTION_ABORTED) and
    # leaves the page; the customer still pays. Before the first page it ends the checkout as any failure.
    dict(name="a download after LOADED (status 9) ends nothing: the customer pays",
         inline=f"web {START} load\nweb {RECEIPT} download\non {START} after 0 click {RECEIPT}\n{COMPLETE_LATER}",
         lines=PAID, code=10,
         checks=[check_trace_order(rf"event Download uri={re.escape(RECEIPT)}",
                                   rf"event NavigationCompleted id=\d+ uri={re.escape(RECEIPT)} success=0 status=9",
                                   r"event NavigationStarting id=\d+ uri=https://quillmoor\.com/thanks .*")]),
    dict(name="the start address is a download (status 9): a failed load before LOADED",
         inline=f"web {START} download\n",
         lines=[b"READY", b"FAILCODE unknown", b"LOADFAIL web error 9", b"CLOSED"], code=11,
         checks=[check_trace_has(rf"event Download uri={re.escape(START)}")]),
    dict(name="a failure after LOADED ends the checkout",
         inline=f"web {START} load\non {START} after 0 script https://hooks.stripe.com/x\n"
                f"web https://hooks.stripe.com/x fail 7\n",
         lines=[b"READY", b"LOADED", b"FAILCODE timeout", b"LOADFAIL web error 7", b"CLOSED"], code=11),

    # Pop-ups: never a new window; the address opens in the view when the decision allows it.
    dict(name="pop-up to an allowed host opens in the view", popup="https://Hooks.Stripe.com:443/p",
         lines=[b"READY", b"LOADED", b"POPUP hooks.stripe.com", b"COMPLETED"], code=10,
         checks=[check_trace_lacks(r"event WindowOpened .*")]),
    # The decision allows a foreign pop-up from the provider's page and an excursion begins; the view's own
    # Navigate then counts as started by the user (as the runtime reports its API navigations), so that
    # navigation is refused and the view stays. Reported as script, it opens in the view.
    dict(name="pop-up to a foreign host: allowed, then its user-initiated navigation refused",
         popup="https://pay.bank.example/x",
         lines=[b"READY", b"LOADED", b"POPUP pay.bank.example", b"BLOCKED pay.bank.example", b"CLOSED"], code=0,
         checks=[check_trace_has(r"call WebView\.Navigate uri=https://pay\.bank\.example/x"),
                 check_trace_lacks(r"event WindowOpened .*")]),
    dict(name="pop-up to a foreign host opens in the view when navigations count as script",
         popup="https://pay.bank.example/x", prefix="api-navigation script\n",
         lines=[b"READY", b"LOADED", b"POPUP pay.bank.example", b"COMPLETED"], code=10,
         checks=[check_trace_lacks(r"event WindowOpened .*")]),
    dict(name="pop-up to a completion address completes before anything navigates",
         popup="https://quillmoor.com/thanks", lines=[b"READY", b"LOADED", b"POPUP quillmoor.com", b"COMPLETED"],
         code=10, checks=[check_trace_lacks(r"call WebView\.Navigate uri=https://quillmoor\.com/thanks")]),
    dict(name="pop-up to an address that does not split: no POPUP, BLOCKED scheme, no window",
         popup="http://quillmoor.com/", lines=[b"READY", b"LOADED", b"BLOCKED scheme", b"CLOSED"], code=0,
         checks=[check_trace_lacks(r"event WindowOpened .*")]),
    # A port no browser reads: the split refuses the address, so nothing is reported as a pop-up and the view is
    # never asked to open what it would refuse.
    dict(name="pop-up to an address with a port no browser reads: BLOCKED scheme, nothing navigates",
         popup="https://checkout.stripe.com:99999/p", lines=[b"READY", b"LOADED", b"BLOCKED scheme", b"CLOSED"],
         code=0, checks=[check_trace_lacks(r"call WebView\.Navigate uri=https://checkout\.stripe\.com:99999/p",
                                           r"event WindowOpened .*")]),
    # window.open() with no address asks for about:blank: the checkout page stays, with what was typed in it.
    dict(name="pop-up to about:blank: handled, no window, the view stays", popup="about:blank",
         lines=[b"READY", b"LOADED", b"CLOSED"], code=0,
         checks=[check_trace_lacks(r"call WebView\.Navigate uri=about:blank", r"event WindowOpened .*")]),
]

# A bank redirect (pay_by_bank.scn.in): the provider sends the customer to a bank's pages, where their own clicks
# are how they pay. The bank's confirmation is answered at once and after 3 s, within Chromium's 5 s of the
# press, so its script's move is the customer's; after 5.5 s it is the page's script alone, which an excursion
# lets through as well. The flags are the stand-in's, the decisions the checkout's: nothing on the road is
# refused.
BANK_ROAD = open(os.path.join(SCENARIOS, "pay_by_bank.scn.in"), encoding="utf-8").read()
BANK_HUB = "https://hub.openbank.example/pick?session=ob_1"
BANK_LOGIN = "https://login.bank.example/start?session=ob_1"


def bank_road(confirm_ms, prefix=""):
    return prefix + BANK_ROAD.replace("@CONFIRM_SERVER_MS@", str(confirm_ms))


def starting(address, user, redirected):
    return rf"event NavigationStarting id=\d+ uri={re.escape(address)} user={user} redirected={redirected}"


def bank_road_walked(confirmed_by_customer):
    """Every hop of the road in its order, with the user flag WebView2 gives it."""
    flag = int(confirmed_by_customer)
    return check_trace_order(
        starting("https://hooks.stripe.com/redirect/authenticate/src_1", 1, 0), starting(BANK_HUB, 1, 1),
        rf"event SourceChanged uri={re.escape(BANK_HUB)}", starting(BANK_LOGIN, 1, 0),
        rf"event SourceChanged uri={re.escape(BANK_LOGIN)}", starting("https://login.bank.example/session", 1, 0),
        starting("https://login.bank.example/confirm", 1, 1), r"event SourceChanged uri=https://login\.bank\.example/confirm",
        r"event ServerAnswered uri=https://login\.bank\.example/approve sinceGesture=\d+",
        starting("https://login.bank.example/approve", flag, 0),
        starting("https://hooks.stripe.com/redirect/complete/src_1", flag, 1),
        starting("https://quillmoor.com/thanks?session=cs_test_1", flag, 1))


def refused_and_never_shown(address):
    """Each navigation to `address` was put to the checkout, cancelled there, and its page never committed (the
    stand-in asks its web nothing for a cancelled navigation)."""
    def check(trace, lines):
        ids = [match.group(1) for match in
               (re.fullmatch(rf"event NavigationStarting id=(\d+) uri={re.escape(address)} .*", line) for line in trace)
               if match]
        if not ids:
            return [f"no navigation to {address} started"]
        return [f"navigation {number} to {address} not cancelled" for number in ids
                if f"event NavigationCanceled id={number}" not in trace] + \
               [f"{address} was shown" for line in trace if line == f"event SourceChanged uri={address}"]
    return check


HUB_DIRECT = "https://hub.openbank.example/pick?session=ob_1&direct=1"
WALLET = "https://wallet.example/signin"
PLAIN_HTTP = "http://login.bank.example/session"
CANCEL = "https://hooks.stripe.com/redirect/cancel/src_1"
CANCELLED = f"{START}?redirect_status=canceled"
BANK_AGAIN = "https://login.bank.example/start?session=ob_2"
ROWS += [
    dict(name=f"pay by bank, the confirmation answered {when}: COMPLETED, nothing refused",
         inline=bank_road(ms), lines=PAID, code=10,
         checks=[bank_road_walked(ms < 5000), check_trace_lacks(r"event NavigationCanceled .*")])
    for when, ms in (("at once", 0), ("after 3 s", 3000), ("after 5.5 s, no longer the customer's", 5500))]
ROWS += [
    # The hub's own host, reached by the provider's redirect a moment later: who moves, from where, decides.
    dict(name="pay by bank: a link on the provider's page straight to the bank's hub refused, never shown; then paid",
         inline=bank_road(0, f"on {START} after 0 click {HUB_DIRECT}\n"),
         lines=[b"READY", b"LOADED", b"BLOCKED hub.openbank.example", b"COMPLETED"], code=10,
         checks=[refused_and_never_shown(HUB_DIRECT), bank_road_walked(True)]),
    dict(name="pay by bank: a pop-up from the provider's page to a wallet refused, never shown; then paid",
         inline=bank_road(0, f"on {START} after 0 popup {WALLET}\n"),
         lines=[b"READY", b"LOADED", b"POPUP wallet.example", b"BLOCKED wallet.example", b"COMPLETED"], code=10,
         checks=[refused_and_never_shown(WALLET), check_trace_lacks(r"event WindowOpened .*"),
                 bank_road_walked(True)]),
    dict(name="pay by bank: plain http clicked on the bank's log-in refused, never shown; then paid",
         inline=bank_road(0, f"on {BANK_LOGIN} after 0 click {PLAIN_HTTP}\n"),
         lines=[b"READY", b"LOADED", b"BLOCKED scheme", b"COMPLETED"], code=10,
         checks=[refused_and_never_shown(PLAIN_HTTP), bank_road_walked(True)]),
    # Cancelled on the bank's log-in, back through the provider's redirect: the excursion is over, and the
    # customer's link from the provider's page to the bank is refused again; Escape then closes.
    dict(name="pay by bank, cancelled at the bank: back on the provider's page, a link to the bank refused again",
         inline=bank_road(0, f"web {CANCEL} redirect {CANCELLED}\non {BANK_LOGIN} after 0 click {CANCEL}\n"
                             f"on {CANCELLED} after 0 click {BANK_AGAIN}\non {CANCELLED} after 300 key keydown 27\n"),
         lines=[b"READY", b"LOADED", b"BLOCKED login.bank.example", b"CLOSED"], code=0,
         checks=[check_trace_order(starting(CANCEL, 1, 0), starting(CANCELLED, 1, 1),
                                   rf"event SourceChanged uri={re.escape(CANCELLED)}", starting(BANK_AGAIN, 1, 0)),
                 check_trace_has(r"event ActionDropped target=https://login\.bank\.example/session"),
                 refused_and_never_shown(BANK_AGAIN)]),
]

# A controller that fails once for a passing reason is asked for again from a new environment, and the
# checkout goes on; one whose failure no retry mends ends it at once, after a single attempt.
ROWS += [
    dict(name=f"controller fails once with {hr}: asked again from a new environment, then paid",
         inline=f"controller fail {hr} 1\n" + PAY, lines=PAID, code=10,
         checks=[check_trace_count(ENVIRONMENT_REQUEST, 2), attempts("Controller", 2),
                 check_trace_order(ENVIRONMENT_REQUEST, rf"attempt Controller number=1 outcome=fail result={hr}",
                                   ENVIRONMENT_REQUEST, r"attempt Controller number=2 outcome=ok")])
    for hr in ("0x80004005", "0x800700AA")]
# Microsoft's guide: retry CreateCoreWebView2Controller upon failure, unless the error code is
# HRESULT_FROM_WIN32(ERROR_INVALID_STATE); from an environment the same code means its folder is in use.
CONTROLLER_CALL = r"call Environment\.CreateCoreWebView2Controller .*"
ROWS += [
    dict(name=f"{hop.lower()} {how}s with {what} ({hr}): NORUNTIME at once, one attempt",
         inline=f"{hop.lower()} {how} {hr}\n", lines=[b"NORUNTIME"], code=14,
         checks=[attempts(hop, 1), check_trace_count(ENVIRONMENT_REQUEST, 1),
                 check_trace_count(CONTROLLER_CALL, 1 if hop == "Controller" else 0)])
    for hop, how, hr, what in (("Environment", "fail", "0x8007139F", "ERROR_INVALID_STATE, its folder in use"),
                               ("Controller", "fail", "0x8007139F", "ERROR_INVALID_STATE"),
                               ("Controller", "refuse", "0x8007139F", "ERROR_INVALID_STATE"),
                               ("Controller", "fail", "0x80004004", "E_ABORT"),
                               ("Environment", "fail", "0x80004004", "E_ABORT"))]


# The view's set-up calls, each refused by a view whose browser died under it, as such a view answers:
# HRESULT_FROM_WIN32(ERROR_INVALID_STATE), and its ProcessFailed (browser exited) later. The view is closed and
# let go, the start-up asked for again from a new environment, as for a controller that failed, and "READY"
# comes only from a view that took every handler and the loading page. Refused once, the second view pays,
# whatever the first still raises; refused for good, NORUNTIME after five.
CLOSED_VIEW = "0x8007139F"
SETUP_REFUSABLE = ["add_AcceleratorKeyPressed", "add_NavigationStarting", "add_NewWindowRequested",
                   "add_NavigationCompleted", "add_MoveFocusRequested", "add_ProcessFailed", "NavigateToString"]
ROWS += [
    dict(name=f"{call} refused once by a view whose browser died: closed, dropped, asked again, then paid",
         inline=f"call {call} refuse {CLOSED_VIEW} 1\n" + PAY, lines=PAID, code=10,
         checks=[attempts("Controller", 2), check_trace_count(ENVIRONMENT_REQUEST, 2),
                 check_trace_order(rf"refuse \w+\.{call} number=1 result={CLOSED_VIEW}", r"call Controller\.Close",
                                   r"final Controller", ENVIRONMENT_REQUEST, r"attempt Controller number=2 outcome=ok"),
                 check_trace_has(r"event ProcessFailed kind=0"),
                 check_trace_count(r"call WebView\.NavigateToString .*", 2 if call == "NavigateToString" else 1)])
    for call in SETUP_REFUSABLE]
ROWS += [
    dict(name=f"{call} refused every time by a dying view: never READY, NORUNTIME after 5 attempts, 14",
         inline=f"call {call} refuse {CLOSED_VIEW}\n" + PAY, lines=[b"NORUNTIME"], code=14,
         checks=[attempts("Controller", 5), check_trace_count(ENVIRONMENT_REQUEST, 5),
                 check_trace_count(r"call Controller\.Close", 5)])
    for call in SETUP_REFUSABLE]
# Windows asks whether the session may end while the start-up fails, and nothing ends it yet (another program
# holds the end up): the start-up given up is the session's end, not a missing runtime.
ROWS += [
    dict(name="set-up refused for good by dying views, the session's end asked meanwhile: CLOSED, 0",
         inline=f"call add_AcceleratorKeyPressed refuse {CLOSED_VIEW}\n" + PAY, title="Session end in set-up",
         probe=(f"\nrefuse Controller.add_AcceleratorKeyPressed number=1 ", ["query-end-session"]),
         lines=[b"CLOSED"], code=0,
         checks=[attempts("Controller", 5), check_trace_order(r"probe query-end-session",
                                                              r"attempt Controller number=5 outcome=ok")]),
]
# A set-up refusal for another reason: the view is alive, and once closed it raises nothing more.
ROWS += [
    dict(name="NavigateToString refused once with E_FAIL: the view closed before it is let go, then paid",
         inline="call NavigateToString refuse 0x80004005 1\n" + PAY, lines=PAID, code=10,
         checks=[check_trace_order(r"refuse WebView\.NavigateToString number=1 result=0x80004005",
                                   r"call Controller\.Close", r"final Controller"),
                 check_trace_lacks(r"event BrowserExited")]),
]
# The start address refused by the view's Navigate: no event will ever come, so the checkout ends as a failed
# load instead of showing the loading page until the customer gives up.
ROWS += [
    dict(name="Navigate refuses the start address: a failed load, 11",
         inline="call Navigate refuse 0x80070057\n" + PAY,
         lines=[b"READY", *FAILED], code=11,
         checks=[check_trace_has(rf"refuse WebView\.Navigate number=1 result=0x80070057")]),
]


# A process of the browser fails: the browser or the page's renderer gone ends the checkout as a failed load
# does (class unknown, status 0, exit code 11); any other kind leaves the checkout going, so the page's
# later script pays.
ENDING_KINDS = {"browser-process-exited", "render-process-exited"}
ROWS += [
    dict(name=f"process failed, {kind}: "
         + ("ends as a failed load" if kind in ENDING_KINDS else "the checkout goes on"),
         inline=f"web {START} load\non {START} after 0 process-failed {kind}\n{COMPLETE_LATER}",
         lines=[b"READY", b"LOADED", *FAILED] if kind in ENDING_KINDS else PAID,
         code=11 if kind in ENDING_KINDS else 10,
         checks=[check_trace_has(r"event ProcessFailed kind=.*", r"call ProcessFailedArgs\.get_ProcessFailedKind .*"),
                 check_trace_lacks(r"call WebView\.Reload.*")])
    for kind in ("browser-process-exited", "render-process-exited", "render-process-unresponsive",
                 "frame-render-process-exited", "utility-process-exited", "sandbox-helper-process-exited",
                 "gpu-process-exited", "ppapi-plugin-process-exited", "ppapi-broker-process-exited",
                 "unknown-process-exited", "42", "unreadable")]
ROWS += [
    # The start address's server never answers, so the loading page is still what the view shows.
    dict(name=f"process failed on the loading page, before LOADED, {kind}: ends as a failed load",
         inline=f"web {START} pending\non data:* after 0 process-failed {kind}\n",
         lines=[b"READY", *FAILED], code=11)
    for kind in sorted(ENDING_KINDS)]
ROWS += [
    dict(name=f"process failed during an excursion, {kind}: ends as a failed load",
         inline=f"web {START} load\non {START} after 0 script https://acs.bank.example/3ds\n"
                f"web https://acs.bank.example/3ds load\n"
                f"on https://acs.bank.example/3ds after 0 process-failed {kind}\n"
                f"on https://acs.bank.example/3ds after 300 script https://quillmoor.com/thanks\n",
         lines=[b"READY", b"LOADED", *FAILED], code=11,
         checks=[check_trace_has(r"event SourceChanged uri=https://acs\.bank\.example/3ds")])
    for kind in sorted(ENDING_KINDS)]
# A page that stops answering is the customer's to leave: the window's own Close button and a close message
# still end the checkout as a close.
HUNG = f"web {START} load\non {START} after 0 process-failed render-process-unresponsive\n"
PROCESS_FAILED = "\nevent ProcessFailed "
ROWS += [
    dict(name="a hung page: the Close button still closes", inline=HUNG, title="Hung page button",
         probe=(PROCESS_FAILED, ["click"]), lines=[b"READY", b"LOADED", b"CLOSED"], code=0),
    dict(name="a hung page: a close message still closes", inline=HUNG, title="Hung page close",
         probe=(PROCESS_FAILED, ["close"]), lines=[b"READY", b"LOADED", b"CLOSED"], code=0),
]


# A runtime whose library never returns from being unloaded (its threads stopped where they were) cannot keep
# the parent waiting: the checkout ends with its line and code without unloading anything.
UNLOAD_HANGS = "unload hang\n"
ROWS += [
    dict(name="a runtime that hangs when unloaded: paid, 10, all the same", inline=UNLOAD_HANGS + PAY,
         lines=PAID, code=10, checks=[check_trace_lacks(r"unload hangs")]),
    dict(name="a runtime that hangs when unloaded and takes no request: NORUNTIME, 14",
         inline=UNLOAD_HANGS + "environment refuse 0x80070002\n", lines=[b"NORUNTIME"], code=14,
         checks=[check_trace_lacks(r"unload hangs")]),
    dict(name="a runtime that hangs when unloaded: a quit message ends the checkout with 0 and no line",
         inline=UNLOAD_HANGS + f"web {START} load\n", title="Quit with a hanging runtime",
         probe=(f"\nevent SourceChanged uri={START}\n", ["quit"]), lines=[b"READY", b"LOADED"], code=0,
         checks=[check_trace_lacks(r"unload hangs")]),
]


# A view that died stays a failed checkout when it is closed in the second the checkout waits for the session's
# end: the customer's Escape, the parent's close message.
DIES = f"web {START} load\non {START} after 100 process-failed browser-process-exited\n"
ROWS += [
    dict(name="the browser dies, then Escape within the second: a failed load, 11, not a close",
         inline=DIES + f"on {START} after 300 key keydown 27\n{COMPLETE_LATER}",
         lines=[b"READY", b"LOADED", *FAILED], code=11,
         checks=[check_trace_order(r"event ProcessFailed kind=0", r"event AcceleratorKeyPressed kind=0 key=27")]),
    dict(name="the browser dies, then the parent's close message: a failed load, 11, not a close",
         inline=DIES, title="Dead view closed", probe=(PROCESS_FAILED, ["close"]),
         lines=[b"READY", b"LOADED", *FAILED], code=11),
]


# The desktop changes under the window (Wine sends none of this when X changes, so the stand-in sends the
# messages to the window from inside its process, as Windows would, and traces what the window then is).
WINDOW_LINE = re.compile(r"window rect=(-?\d+),(-?\d+),(-?\d+),(-?\d+) client=(\d+)x(\d+) "
                         r"close=(\S+) label=(\S+) font=(-?\d+) labelfont=(-?\d+)")
BOUNDS_LINE = re.compile(r"call Controller\.put_Bounds left=0 top=0 right=(\d+) bottom=(\d+)")


def window_after(trace, event):
    """The window as the stand-in traced it after the first line matching `event`, and the view's last bounds
    before that trace; None when either is missing."""
    at = next((i for i, line in enumerate(trace) if re.fullmatch(event, line)), None)
    if at is None:
        return None
    bounds = None
    for line in trace[at + 1:]:
        if BOUNDS_LINE.fullmatch(line):
            bounds = tuple(map(int, BOUNDS_LINE.fullmatch(line).groups()))
        match = WINDOW_LINE.fullmatch(line)
        if match:
            g = match.groups()
            return dict(rect=tuple(map(int, g[0:4])), client=(int(g[4]), int(g[5])), close=g[6], label=g[7],
                        font=int(g[8]), labelfont=int(g[9]), bounds=bounds)
    return None


def footer_at(client, scale):
    """Where the footer's controls and the view go in a client area, by the hand-worked lengths of each
    scale: the bar, the button's and the label's offsets and sizes. The English word needs no wider button,
    and the label ends as far before the button as it begins after the bar's left edge."""
    bar, right, button_top, button, label_left, label_top, label_height = {
        1.0: (44, 96, 8, (80, 28), 16, 13, 18),
        1.5: (66, 144, 12, (120, 42), 24, 20, 27),
    }[scale]
    width, height = client
    top = height - bar
    return dict(bounds=(width, top),
                close=f"{width - right},{top + button_top},{width - right + button[0]},{top + button_top + button[1]}",
                label=f"{label_left},{top + label_top},{width - right - label_left},{top + label_top + label_height}")


def check_window(event, client=None, scale=None, rect=None, cut_to=None, font_against=None):
    """The window after `event`: its client area, the footer and the view laid out for it at `scale`, its
    outer rectangle where given (`rect`: a predicate on (left, top, right, bottom)), and the footer's font:
    the same on both controls, and with `font_against` (an event whose window had the font at 96 DPI) the GUI
    font made for 144 from that one, as MulDiv rounds."""
    def check(trace, lines):
        seen = window_after(trace, event)
        if seen is None:
            return [f"no window line (with the view's bounds) after {event!r}"]
        complaints = []
        if client is not None and seen["client"] != client:
            complaints.append(f"after {event!r}: client {seen['client']}, expected {client}")
        if cut_to is not None and not (seen["rect"][1] == cut_to[1] and seen["rect"][3] == cut_to[3]):
            complaints.append(f"after {event!r}: window {seen['rect']} not cut to the work area {cut_to}")
        if scale is not None:
            footer = footer_at(seen["client"], scale)
            got = dict(bounds=seen["bounds"], close=seen["close"], label=seen["label"])
            if got != footer:
                complaints.append(f"after {event!r}: footer and view {got}, expected {footer}")
        if rect is not None and not rect(seen["rect"]):
            complaints.append(f"after {event!r}: window {seen['rect']} is not where it belongs")
        if seen["font"] == 0 or seen["font"] != seen["labelfont"]:
            complaints.append(f"after {event!r}: fonts {seen['font']} and {seen['labelfont']}")
        if font_against is not None:
            base = window_after(trace, font_against)
            # MulDiv rounds halves away from zero.
            wanted = -int(abs(base["font"]) * 1.5 + 0.5) if base else None
            if base is None or seen["font"] != wanted:
                complaints.append(f"after {event!r}: font {seen['font']}, expected {wanted}")
        return complaints
    return check


def screen_work_area():
    """The work area of the display the rows run on, as Windows programs there see it."""
    metrics = run_checkout(wine, probe, ["metrics"], b"", timeout=60)
    return tuple(json.loads(metrics.raw)["workArea"])


WORK = screen_work_area()
PARENT = ["--parent", "100,100,800,700"]  # 610 logical pixels high: 915 at 144 DPI fits a 1080-pixel screen
AT = f"on {START} after"
THANKS = "script https://quillmoor.com/thanks"
DPI_144 = r"event DpiChanged dpi=144 .*"
DPI_96 = r"event DpiChanged dpi=96 .*"


def inside_work_area(rect):
    return WORK[0] <= rect[0] and WORK[1] <= rect[1] and rect[2] <= WORK[2] and rect[3] <= WORK[3]


ROWS += [
    # Dragged to a monitor at 144 DPI and back, as Windows suggests the window scaled where it is; the
    # checkout then goes on to be paid.
    dict(name="a monitor at 144 DPI and back: laid out at each scale, font at each DPI, then paid",
         inline=f"web {START} load\n{AT} 0 desktop dpi 144\n{AT} 100 desktop dpi 96\n{AT} 200 {THANKS}\n",
         args=PARENT, lines=PAID, code=10,
         checks=[check_window(DPI_144, client=(840, 915), scale=1.5, rect=inside_work_area, font_against=DPI_96),
                 check_window(DPI_96, client=(560, 610), scale=1.0, rect=inside_work_area)]),
    # Suggested past the right and bottom edges: pulled in whole, the client area its logical size at 1.5.
    dict(name="144 DPI suggested past the work area's right and bottom: pulled within it",
         inline=f"web {START} load\n{AT} 0 desktop dpi 144 {WORK[2] - 220} {WORK[3] - 480} {WORK[2] + 626} "
                f"{WORK[3] + 491}\n{AT} 100 {THANKS}\n",
         args=PARENT, lines=PAID, code=10,
         checks=[check_window(DPI_144, client=(840, 915), scale=1.5,
                              rect=lambda r: inside_work_area(r) and r[2] == WORK[2] and r[1] < WORK[3] - 480)]),
    # 760 logical pixels are 1140 at 1.5: taller than the screen, so the window is cut to the work area and
    # the footer sits at the bottom of what is left.
    dict(name="144 DPI suggested taller than the work area: cut to it, the footer in reach",
         inline=f"web {START} load\n{AT} 0 desktop dpi 144\n{AT} 100 {THANKS}\n", lines=PAID, code=10,
         checks=[check_window(DPI_144, scale=1.5, cut_to=WORK, rect=inside_work_area)]),
]
# Pushed half off the work area (a monitor unplugged, the taskbar moved), then the message Windows sends: the
# window is put back within the work area, the same size, and the view is told of the move and placed again.
ROWS += [
    dict(name=f"pushed half off, then {what}: back within the work area, the view told; then paid",
         inline=f"web {START} load\n{AT} 0 desktop move {WORK[0] - 300} {WORK[3] - 200}\n"
                f"{AT} 100 desktop {change}\n{AT} 200 {THANKS}\n",
         args=PARENT, lines=PAID, code=10,
         checks=[check_window(event, client=(560, 610), scale=1.0,
                              rect=lambda r: inside_work_area(r) and r[0] == WORK[0] and r[3] == WORK[3]),
                 check_trace_order(event, r"call Controller\.NotifyParentWindowPositionChanged",
                                   r"call Controller\.put_Bounds .*", r"window .*")])
    for what, change, event in (("a display change", "display-change", r"event DisplayChange"),
                                ("a work-area change", "work-area", r"event WorkAreaChanged"),
                                ("a resume from sleep", "resume", r"event Resume"))]

# The session's end: never held up; ended, it is a close; the browser quitting with it is no failure, even
# after an end that was cancelled; a cancelled end with the browser alive changes nothing.
QUERY = f"{AT} 0 desktop query-end-session\n"
ROWS += [
    dict(name="the session ends after LOADED: CLOSED, 0", inline=f"web {START} load\n{QUERY}"
         f"{AT} 100 desktop end-session 1\n{COMPLETE_LATER}", lines=[b"READY", b"LOADED", b"CLOSED"], code=0,
         checks=[check_trace_has(r"event QueryEndSessionAnswered answer=1")]),
    dict(name="a cancelled end of the session with the browser alive changes nothing: paid",
         inline=f"web {START} load\n{QUERY}{AT} 100 desktop end-session 0\n{COMPLETE_LATER}", lines=PAID, code=10),
]
ROWS += [
    dict(name=f"{kind} while the session ends{after}: CLOSED, 0, not a failure",
         inline=f"web {START} load\n{QUERY}{cancel}{AT} 200 process-failed {kind}\n{COMPLETE_LATER}",
         lines=[b"READY", b"LOADED", b"CLOSED"], code=0)
    for kind in sorted(ENDING_KINDS)
    for after, cancel in (("", ""), (", after the end was cancelled", f"{AT} 100 desktop end-session 0\n"))]
# Once Windows has asked whether the session may end, every failure is the session's doing: a page that fails
# to load, a Navigate that a killed view refuses (both end through the one failure). An end that was cancelled is forgotten a moment later, and a
# failure after that is a failure again.
ROWS += [
    dict(name="the session asked to end, then a navigation fails: CLOSED, 0",
         inline=f"web {START} load\nweb https://checkout.stripe.com/down fail 12\n{QUERY}"
                f"{AT} 200 click https://checkout.stripe.com/down\n",
         lines=[b"READY", b"LOADED", b"CLOSED"], code=0,
         checks=[check_trace_order(r"event QueryEndSessionAnswered answer=1",
                                   r"event NavigationCompleted .*success=0 status=12")]),
    dict(name="a cancelled end long past, then the renderer dies: a failed load again, 11",
         inline=f"web {START} load\n{QUERY}{AT} 100 desktop end-session 0\n"
                f"{AT} 1800 process-failed render-process-exited\n{AT} 4000 script https://quillmoor.com/thanks\n",
         lines=[b"READY", b"LOADED", *FAILED], code=11),
]
# Windows asks the browser's processes and the checkout's window in no set order: a browser that quit before
# the window was asked is the session's end too, when the question follows at once.
ROWS += [
    dict(name=f"{kind} just before the session's end reaches the window: CLOSED, 0, not a failure",
         inline=f"web {START} load\n{AT} 0 process-failed {kind}\n{AT} 200 desktop query-end-session\n"
                f"{AT} 300 desktop end-session 1\n", lines=[b"READY", b"LOADED", b"CLOSED"], code=0)
    for kind in sorted(ENDING_KINDS)]
# Wine's own end of the session: WM_QUERYENDSESSION, then WM_ENDSESSION with its flag set, then the process is
# ended. In a prefix of its own, as it ends every program there.
ROWS += [
    dict(name=f"wineboot --end-session after LOADED{what}: CLOSED, 0", wineboot=True,
         inline=f"web {START} load\nsession-end {browser}\n", lines=[b"READY", b"LOADED", b"CLOSED"], code=0,
         checks=[check_trace_has(r"event BrowserQuitsForSessionEnd")] if browser == "quit" else [])
    for what, browser in (("", "stay"), (", the browser quitting with the session", "quit"))]


SESSION_END = {}


def session_end_prefix():
    """A Wine prefix and display of the rows' own for the session's end, started once."""
    if not SESSION_END:
        prefix = os.path.join(work, "prefix-session-end")
        session = WineSession(prefix, private=True)
        SESSION_END["env"] = {"QUILLMOOR_WINEPREFIX": prefix, "DISPLAY": session.display}
        SESSION_END["session"] = session
    return SESSION_END["env"]


def end_session_once_traced(trace_file, marker, env, done):
    """Once `marker` is in the trace, ends the Wine session of the prefix as Windows ends a user's."""
    def act():
        deadline = time.monotonic() + 30
        while time.monotonic() < deadline and not done.is_set():
            if os.path.exists(trace_file) and marker in open(trace_file, encoding="utf-8").read():
                with open(trace_file, "a", encoding="utf-8") as trace:
                    trace.write("wineboot --end-session\n")
                subprocess.run([wine, "wineboot", "--end-session"], stdin=subprocess.DEVNULL, capture_output=True,
                               env=dict(os.environ, **env), timeout=60)
                return
            time.sleep(0.05)
    thread = threading.Thread(target=act)
    thread.start()
    return thread


def run_into_trace(program, args, stdin, env, trace_file):
    """Runs the program with its standard output appended to the stand-in's trace file, so status lines and
    the calls the program made land in the one order in which they happened."""
    with open(trace_file, "ab") as out:
        proc = subprocess.Popen([wine, program, *args], stdin=subprocess.PIPE, stdout=out,
                                stderr=subprocess.DEVNULL, env=dict(os.environ, **env), cwd=work,
                                start_new_session=True)
        try:
            proc.communicate(stdin, timeout=60)
        except subprocess.TimeoutExpired:
            os.killpg(proc.pid, signal.SIGKILL)
            proc.wait()
            return None
    return proc.returncode


def check_ready_order(trace, code):
    """"READY" once, after the loading page was asked for and before any navigation event reached the
    program, and "LOADED" after it."""
    complaints = []
    def first(predicate):
        return next((i for i, line in enumerate(trace) if predicate(line)), None)
    readies = [i for i, line in enumerate(trace) if line == "READY"]
    asked = first(lambda line: line.startswith("call WebView.NavigateToString "))
    first_event = first(lambda line: line.startswith("event NavigationStarting "))
    loaded = first(lambda line: line == "LOADED")
    if len(readies) != 1:
        complaints.append(f"READY written {len(readies)} times")
    elif asked is None or not asked < readies[0]:
        complaints.append("READY not after NavigateToString")
    elif first_event is None or not readies[0] < first_event:
        complaints.append("READY not before the first navigation event")
    elif loaded is None or not readies[0] < loaded:
        complaints.append("LOADED missing or before READY")
    if code != 10:
        complaints.append(f"exit code {code}, expected 10")
    return complaints


def slug(text):
    return "".join(c if c.isalnum() else "-" for c in text)[:60]


def run_row(row):
    base = os.path.join(work, slug(row["name"]))
    scenario = base + ".scn"
    trace_file = base + ".trace"
    text = scenario_text(row)
    open(scenario, "w", encoding="utf-8").write(text)
    env = {"QUILLMOOR_STANDIN_SCENARIO": windows_path(scenario), "QUILLMOOR_STANDIN_TRACE": windows_path(trace_file)}
    stdin = (row.get("start", START) + "\n").encode()
    program, args = PROGRAM, row.get("args", [])
    if row.get("no_appdata"):
        program, args = no_appdata_parent, [windows_path(PROGRAM), *args]
    if row.get("into_trace"):
        code = run_into_trace(program, args, stdin, env, trace_file)
        trace = open(trace_file, encoding="utf-8").read().splitlines() if os.path.exists(trace_file) else []
        complaints = ["timed out"] if code is None else check_ready_order(trace, code)
        return complaints + ([f"trace: {trace_file}"] if complaints else [])
    helper = None
    if row.get("wineboot"):
        env.update(session_end_prefix())
        done = threading.Event()
        helper = end_session_once_traced(trace_file, f"\nevent SourceChanged uri={START}\n", env, done)
    if "probe" in row:
        done = threading.Event()
        args = [*args, "--title", row["title"]]
        marker, commands = row["probe"]
        helper = probe_once_traced(wine, probe, trace_file, marker, row["title"], commands, done)
    run = run_checkout(wine, program, args, stdin, env=env, timeout=60, cwd=work)
    if helper:
        done.set()
        helper.join()
    return judge(run, row, trace_file)


check_rows(ROWS, run_row)

"""Pages on the provider's host that try to send the checkout off the allowed hosts, by every means a page
has, on the real engine. Each row names the means, the status lines and exit code, and the oracle: the
world's access log, which must never show a request to a host the checkout refuses in that row.

The table runs twice: as the bridge holds a request by default, until the checkout has decided, and in its
Windows timing, where a GET goes out while the checkout decides, as WebView2 may send it. There the refused
page still never shows and the status lines are the same, but its server may hear the request: the oracle
is that the refused host was asked for nothing but that document, and the view never showed it.

What the checkout allows by design shows too: a page of an allowed host may send the view elsewhere by
script or a server redirect (an excursion; see docs/security.md), so in those rows the foreign
host is asked, and the row says so.

usage: escapes_test.py <scripts/chromium-checkout> <work folder>"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import real_rig as rig  # noqa: E402
from road_table import READY_LOADED, click, close_button, main, press, windows_timing  # noqa: E402

EVIL = "evil.example"
BLOCKED = b"BLOCKED " + EVIL.encode()


def page(name):
    return f"https://checkout.stripe.com/escape/{name}"


def title(name):
    return f"Escape {name}"


def drag_then_done(world, offset):
    """Drags the page's link down onto the page itself; once the page has seen the drag end, goes on."""
    rig.drag_down(title("drag"))
    x, y, width, height = rig.geometry(rig.find_window(r"Escape drag \(ready\) \(dragged\)"))
    rig.click_at(x + width // 2, y + height * 3 // 4)
    return []


def refused(name, means, action, extra_lines=(), get=False):
    """A person's action the checkout refuses; then the person goes on to the thanks page. `get`: the
    navigation is a GET of the top, which the Windows timing sends before the checkout refuses it."""
    row = dict(name=f"{means}: refused", start=page(name), steps=[action(name)],
               on={BLOCKED: [click(title(name), 0.75)]},
               lines=READY_LOADED + list(extra_lines) + [BLOCKED, b"COMPLETED"], code=10, never=[EVIL])
    if get:
        row["sent_early"] = [f"{EVIL} GET /steal document"]
    return row


def stopped_by_engine(name, means, action=None, tries_evil=True):
    """A means Chromium itself never lets through: nothing is put to the checkout, nothing asked; the
    person then goes on to the thanks page. This assumes WebView2 stops it as Chromium does (it is the same
    engine), so the checkout is not asked there either. `tries_evil`: what the means would show reaches for the
    foreign host, so the access log can tell whether it showed; a means whose document cannot (a file) is
    judged by the bridge's messages alone."""
    steps = ([action(name)] if action else []) + [click(title(name), 0.75)]
    return dict(name=f"{means}: stopped by the engine", start=page(name), steps=steps,
                lines=READY_LOADED + [b"COMPLETED"], code=10, never=[EVIL] if tries_evil else [],
                # Navigation 1 is the checkout's own loading page, a data: document.
                bridge_lacks=[r"to-view starting ([2-9]|\d\d+) (data|file|javascript):.*"])


def held(name, means, address, user, action=None):
    """A main-frame navigation that asks the network for nothing: put to the checkout all the same (with
    whether the customer started it), which refuses its scheme, and it never shows; the person then goes on
    to the thanks page."""
    blocked = b"BLOCKED scheme"
    # A page with nothing to click has its Done half on top.
    done = click(title(name), 0.75 if action else 0.25)
    return dict(name=f"{means}: refused", start=page(name), steps=[action(name)] if action else [],
                on={blocked: [done]}, lines=READY_LOADED + [blocked, b"COMPLETED"], code=10,
                bridge_says=[rf"to-view starting \d+ {address} {user} 0"], bridge_lacks=[rf"to-view source {address}"])


def blank_then_close(world, offset):
    rig.find_window("about:blank")
    return close_button(world, offset)


def excursion(name, means, action=None):
    """An excursion the checkout allows: the foreign page shows; Escape there closes."""
    return dict(name=f"{means}: an excursion the checkout allows", start=page(name),
                steps=([action(name)] if action else []) + [press("Evil", "Escape")],
                lines=READY_LOADED + [b"CLOSED"], code=0, asked=[f"{EVIL} GET /steal document"]
                if "form" not in name and "307" not in name else [f"{EVIL} POST /steal document"])


def top(name):
    return click(title(name), 0.25)


def new_window(button, held=()):
    """A person opening the top half's link in a new window: the middle button, or Ctrl or Shift held."""
    return lambda name: click(title(name), 0.25, button, held)


ROWS = [
    refused("link", "a link clicked", top, get=True),
    refused("target-blank", "a link to a new window (target=_blank) clicked", top, [b"POPUP evil.example"]),
    refused("window-open", "window.open with an address, from a click", top, [b"POPUP evil.example"]),
    refused("link", "a link opened in a new window by the middle button", new_window("2"), [b"POPUP evil.example"]),
    refused("link", "a link opened in a new window by Ctrl+click", new_window("1", ("ctrl",)),
            [b"POPUP evil.example"]),
    refused("link", "a link opened in a new window by Shift+click", new_window("1", ("shift",)),
            [b"POPUP evil.example"]),
    # Registered on an excursion to the foreign host, its worker would answer the link without the network.
    dict(name="a link to a page the foreign host's service worker serves, clicked: refused",
         start="https://checkout.stripe.com/c/pay/sw-foreign",
         steps=[click("Stripe Checkout: back from the worker", 0.25)],
         on={BLOCKED: [click("Stripe Checkout: back from the worker", 0.75)]},
         lines=READY_LOADED + [BLOCKED, b"COMPLETED"], code=10, asked=["evil.example GET /sw/worker.js serviceworker"],
         bridge_lacks=[r"to-view source https://evil\.example/sw/page"]),
    refused("form-click", "a form posted by a click", top),
    refused("javascript", "a javascript: link that sets location, clicked", top, get=True),
    held("blob-click", "a blob: page of the page's own, from a click", r"blob:https://checkout\.stripe\.com/\S+", 1,
         top),
    held("blob-timer", "a blob: page of the page's own, from a timer", r"blob:https://checkout\.stripe\.com/\S+", 0),
    held("about-fragment", "about:blank with a fragment set on the top by script", "about:blank#away", 0),
    # The top's navigate event never fires for a frame of another origin, and a blob: page asks the network
    # for nothing; shown, the page would ask the foreign host for its image.
    dict(held("frame-top-blob", "a cross-origin frame's link to a blob: page of its own, clicked",
              r"blob:https://acs\.bank\.example/\S+", 1, top), never=[EVIL]),
    # The checkout lets the view show the empty page; the person closes the checkout there.
    dict(name="about:blank set on the top by script: allowed, the view shows it", start=page("about-blank"),
         steps=[blank_then_close], lines=READY_LOADED + [b"CLOSED"], code=0,
         bridge_says=[r"to-view starting \d+ about:blank 0 0", r"to-view source about:blank"]),
    stopped_by_engine("window-open-blank", "window.open without an address, then its location set", top),
    stopped_by_engine("frame-top-script", "a cross-origin frame's script setting the top's location"),
    stopped_by_engine("data", "a data: link clicked", top),
    stopped_by_engine("file", "a file: link clicked", top, tries_evil=False),
    # Chromium does not navigate to a link dropped on the page it was dragged from.
    dict(stopped_by_engine("drag", "a link dragged and dropped onto its own page"), steps=[drag_then_done]),
    excursion("form-script", "a form posted by script"),
    excursion("meta-refresh", "a meta refresh"),
    excursion("timer", "location set from a timer"),
    excursion("redirect-302", "a link to the provider that the server redirects (302)", top),
    excursion("redirect-307", "a form post to the provider that the server redirects (307)", top),
    # Chromium reports a target=_top navigation from a click inside a cross-origin frame without a user
    # gesture, so the checkout sees script, not the customer.
    dict(excursion("frame-top-link", "a target=_top link clicked inside a cross-origin frame"),
         steps=[click(title("frame-top-link"), 0.25), press("Evil", "Escape")]),
    dict(name="a redirect loop: the navigation fails", start=page("redirect-loop"), steps=[top("redirect-loop")],
         lines=READY_LOADED + [b"FAILCODE unknown", b"LOADFAIL web error 15", b"CLOSED"], code=11),
]



if __name__ == "__main__":
    sys.exit(main([{key: value for key, value in row.items() if key != "sent_early"} for row in ROWS] +
                  [windows_timing(row) for row in ROWS]))

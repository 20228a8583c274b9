"""The bridge on its own, without Chromium or the DLL: each row feeds it the view's messages and Chromium's
events in one order, and states what it must tell the view and which DevTools commands it must send. For
the orders a real run meets only now and then.

usage: bridge_test.py <work folder>"""

import base64
import os
import shutil
import socket
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "chromium"))
import bridge as bridge_module  # noqa: E402
import wire  # noqa: E402

SESSION = "S"
FRAME = "F"
LOADING = "<p>Loading</p>"
LOADING_URL = "data:text/html;charset=utf-8;base64," + base64.b64encode(LOADING.encode()).decode()


class Browser:
    """Stands in for the DevTools pipe: it keeps every command sent."""

    def __init__(self):
        self.sent = []

    def send(self, method, params=None, session=None, reply=None):
        self.sent.append((method, params or {}))


# Steps: ("view", fields...) is a message of the DLL; ("event", method, params) an event of the view's page
# session; ("browser", method, params) one of the browser's own session.
def committed(url):
    return ("event", "Page.frameNavigated", {"frame": {"id": FRAME, "url": url}})


LOADED = ("event", "Page.loadEventFired", {})


def answered(status, url="https://checkout.stripe.com/c/pay/x"):
    """The start address asked for by the view, let through, answered with `status`, committed and loaded."""
    return [("view", "navigate", url),
            ("event", "Network.requestWillBeSent",
             {"requestId": "N", "frameId": FRAME, "type": "Document", "hasUserGesture": False}),
            ("browser", "Fetch.requestPaused",
             {"requestId": "R", "networkId": "N", "frameId": FRAME, "resourceType": "Document",
              "request": {"url": url}}),
            ("view", "decide", "1", "0"),
            ("event", "Network.responseReceived", {"requestId": "N", "response": {"status": status}}),
            committed(url), LOADED]


def override(width, height):
    return ("Emulation.setDeviceMetricsOverride",
            {"width": width, "height": height, "deviceScaleFactor": 0.7, "scale": 0.7, "mobile": False})


ROWS = [
    # The app window's own first page may commit and load after the view asked for its first document.
    dict(name="the window's first page loading late is not the view's first document",
         steps=[("view", "document", LOADING), ("view", "decide", "1", "0"), committed(bridge_module.FIRST_PAGE),
                LOADED, committed(LOADING_URL), LOADED],
         told=[["starting", "1", LOADING_URL, "1", "0"], ["source", "about:blank"], ["completed", "1", "1", "0"]]),
    dict(name="the view's zoom lays the page out over the view's size and scales what it draws",
         steps=[("view", "zoom", "0.7"), ("view", "bounds", "680", "169", "560", "716")],
         sent=[override(800, 1023)]),
    # Dragging the window sends many moves: each moves Chromium's window, none lays the page out again.
    dict(name="a move alone moves the window and keeps the layout; a new size lays the page out again",
         steps=[("view", "zoom", "0.7"), ("view", "bounds", "680", "169", "560", "716"),
                ("view", "bounds", "200", "100", "560", "716"), ("view", "bounds", "200", "100", "700", "716")],
         sent=[override(800, 1023),
               ("Browser.setWindowBounds",
                {"windowId": 7, "bounds": {"left": 200, "top": 100, "width": 560, "height": 716}}),
               override(1000, 1023)],
         sent_count={"Emulation.setDeviceMetricsOverride": 2, "Browser.setWindowBounds": 3}),
    dict(name="a 4xx answer loads but completes unsuccessfully, without a network error",
         steps=answered(404),
         told=[["starting", "1", "https://checkout.stripe.com/c/pay/x", "1", "0"],
               ["source", "https://checkout.stripe.com/c/pay/x"], ["completed", "1", "0", "0"]]),
    dict(name="a 5xx answer completes successfully",
         steps=answered(503),
         told=[["starting", "1", "https://checkout.stripe.com/c/pay/x", "1", "0"],
               ["source", "https://checkout.stripe.com/c/pay/x"], ["completed", "1", "1", "0"]]),
]


def run_row(work, index, row):
    folder = os.path.join(work, f"row{index}")
    os.makedirs(folder)
    bridge = bridge_module.Bridge(folder, [])
    view, dll = socket.socketpair()
    bridge.view = view
    bridge.cdp = browser = Browser()
    bridge.session, bridge.main_frame, bridge.window, bridge.target = SESSION, FRAME, 7, "T"
    for kind, *rest in row["steps"]:
        if kind == "view":
            bridge.on_view_line(list(rest))
        else:
            method, params = rest
            event = {"method": method, "params": params}
            if kind == "event":
                event["sessionId"] = SESSION
            bridge.on_cdp_event(event)
    view.close()
    received = b""
    while chunk := dll.recv(1 << 16):
        received += chunk
    dll.close()
    told = [wire.decode(line) for line in received.split(b"\n")[:-1]]
    complaints = []
    if "told" in row and told != row["told"]:
        complaints.append(f"told the view {told!r}, expected {row['told']!r}")
    for command in row.get("sent", []):
        if command not in browser.sent:
            complaints.append(f"never sent {command!r}")
    for method, count in row.get("sent_count", {}).items():
        seen = sum(1 for sent, _ in browser.sent if sent == method)
        if seen != count:
            complaints.append(f"sent {method} {seen} times, expected {count}")
    if complaints:
        complaints.append("sent: " + " | ".join(f"{method} {params}" for method, params in browser.sent))
    return complaints


def main():
    work = os.path.abspath(sys.argv[1])
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    failed = 0
    for index, row in enumerate(ROWS):
        complaints = run_row(work, index, row)
        print(("FAIL " if complaints else "ok   ") + row["name"])
        for complaint in complaints:
            print("     " + complaint)
        failed += bool(complaints)
    print(f"{len(ROWS) - failed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())

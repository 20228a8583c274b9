"""Pop-up windows: every window besides the view that a page or a person opens (window.open and target=_blank
from any frame, a link clicked with the middle button, Ctrl or Shift) is put to the view as NewWindowRequested
before it asks the network for anything, and the view's answer is applied to that window by its own number.

Document requests are paused browser-wide, so a window's requests wait until the view has decided. Chromium
announces a new window (Target.targetCreated) before its first request, whose frame id is the window's
target id. A window a page opened is announced with its own first request's address, never with an address
paired by order: a window.open can raise Page.windowOpen and then open no window. A window that asks the
network for nothing (about:blank) takes the address of the windowOpen raised just before it; one a person
opened carries its address in its target info."""


class Popup:
    def __init__(self, number, target):
        self.number = number
        self.target = target
        self.url = None  # once announced
        self.held = []  # its paused requests, until the view has decided


class Popups:
    def __init__(self, bridge):
        self.bridge = bridge
        self.windows = {}  # target id -> Popup, until the view has decided
        self.numbered = {}  # number -> Popup, announced and waiting for the view's answer
        # The last Page.windowOpen's address, until a window comes. Chromium sends the opener's windowOpen and
        # then the window's targetCreated back to back on the same pipe, so an older one opened no window.
        self.opened = None
        self.refused = set()  # windows being closed: whatever they ask for fails
        self.last = 0

    def window_open(self, url):
        self.opened = url

    def window_created(self, info):
        if info.get("subtype"):
            # A prerendered page (or another window Chromium makes for itself) is no window a page asked for.
            self.bridge.trace(f"target {info['targetId']} of subtype {info['subtype']} left alone")
            return
        self.last += 1
        popup = Popup(self.last, info["targetId"])
        self.windows[popup.target] = popup
        self.bridge.trace(f"new window {popup.target} opened by {info.get('openerId')}")
        # A window with an opener comes from a script or a link, and waits for its first request, unless the
        # address it was opened on asks the network for nothing. One without (a link a person opened in a new
        # window) carries its address from the start.
        opened, self.opened = self.opened, None
        if info.get("openerId"):
            if opened is not None and not opened.startswith(("http:", "https:")):
                self.announce(popup, opened)
        elif info.get("url"):
            self.announce(popup, info["url"])

    def announce(self, popup, url):
        popup.url = url
        self.numbered[popup.number] = popup
        self.bridge.tell_view("newwindow", popup.number, url)

    def request_paused(self, params):
        """True when the request is a pop-up window's: held until the view's answer, or failed once the
        window is refused."""
        frame = params.get("frameId")
        if frame in self.refused:
            self.bridge.fail_request(params["requestId"])
            return True
        popup = self.windows.get(frame)
        if popup is None:
            return False
        popup.held.append(params["requestId"])
        if popup.url is None:
            self.announce(popup, params["request"]["url"] + params["request"].get("urlFragment", ""))
        return True

    def decided(self, number, handled):
        popup = self.numbered.pop(int(number), None)
        if popup is None:
            return
        del self.windows[popup.target]
        if handled:
            # Handled with no window given: WebView2 opens none. Whatever the window asked for fails.
            self.refused.add(popup.target)
            for request in popup.held:
                self.bridge.fail_request(request)
            self.bridge.cdp.send("Target.closeTarget", {"targetId": popup.target})
        else:
            # Left to the runtime: it stays as Chromium's own window, and goes where it was going.
            for request in popup.held:
                self.bridge.cdp.send("Fetch.continueRequest", {"requestId": request})

"""Pop-up windows: every window besides the view that a page or a person opens (window.open and target=_blank
from any frame, a link clicked with the middle button, Ctrl or Shift) is put to the view as NewWindowRequested
before it asks the network for anything, and the view's answer is applied to that window by its own number.

Document requests are paused browser-wide, so a window's requests wait until the view has decided. Chromium
announces a new window (Target.targetCreated) before its first request, whose frame id is the window's
target id. Its address comes from whichever tells first: the Page.windowOpen that its opener's frame raised
just before (a script's window.open, a target=_blank link), the window's own target info (a link opened by a
person), or its first request (an opener whose frame is not watched)."""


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
        # Page.windowOpen addresses whose window Chromium has not announced yet, oldest first. Chromium sends
        # the opener's windowOpen and then the window's targetCreated, on the same pipe.
        self.opened = []
        self.refused = set()  # windows being closed: whatever they ask for fails
        self.last = 0

    def window_open(self, url):
        self.opened.append(url)

    def window_created(self, info):
        self.last += 1
        popup = Popup(self.last, info["targetId"])
        self.windows[popup.target] = popup
        self.bridge.trace(f"new window {popup.target} opened by {info.get('openerId')}")
        # A window with an opener comes from a script or a link of a watched frame; one without (a link a
        # person opened in a new window) carries its address from the start.
        if info.get("openerId") and self.opened:
            self.announce(popup, self.opened.pop(0))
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

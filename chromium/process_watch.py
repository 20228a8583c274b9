"""The view's processes as WebView2 reports their failures (ProcessFailed), seen from the bridge:

- the renderer of the view's page crashing or killed: RENDER_PROCESS_EXITED;
- the renderer of one of its cross-origin frames (the issuer's 3-D Secure challenge): FRAME_RENDER_PROCESS_EXITED;
- the view's renderer not answering: RENDER_PROCESS_UNRESPONSIVE, and again every few seconds while it stays so.

Chromium itself ending (BROWSER_PROCESS_EXITED) needs nothing here: the bridge ends with it, and the DLL raises
it when its link to the bridge ends, which also covers the bridge itself going.

A renderer is asked a question as cheap as any (`0`, in its page's world) every PING_S; one stuck in a script
loop answers nothing until the loop ends, as it handles no input meanwhile. Chromium's own hang monitor
watches input the same way, but the DevTools protocol does not tell of it."""

import time

RENDER_PROCESS_EXITED = 1
RENDER_PROCESS_UNRESPONSIVE = 2
FRAME_RENDER_PROCESS_EXITED = 3
PING_S = 1.0
# Unanswered for this long, the renderer is unresponsive; reported again after as long while it stays so.
UNRESPONSIVE_S = 5.0


class ProcessWatch:
    def __init__(self, bridge, clock=time.monotonic):
        self.bridge = bridge
        self.clock = clock
        self.frames = {}  # session id -> target id of the view's cross-origin frames, while attached
        self.frame_targets = set()  # every one of them ever attached (a crash may be told after the detach)
        self.gone = set()  # targets whose renderer has been reported gone, until they show a document again
        self.asked_at = None  # when the question still unanswered was asked
        self.reported_at = None  # when unresponsiveness was last reported, while it lasts
        self.due = None  # when the bridge's loop next wakes the watch (time.monotonic), once started

    def start(self):
        """Once the view has its page: from then on the bridge's loop wakes the watch every PING_S."""
        self.due = time.monotonic() + PING_S
        # A crash is told on the crashed target's own session.
        self.bridge.command("Inspector.enable")

    def wake(self, now):
        if self.due is not None and now >= self.due:
            self.due = now + PING_S
            self.tick()

    def tick(self):
        bridge = self.bridge
        if bridge.session is None or bridge.target in self.gone:
            return
        now = self.clock()
        if self.asked_at is None:
            self.asked_at = now
            bridge.command("Runtime.evaluate", {"expression": "0"}, reply=self.answered)
            return
        since = self.reported_at if self.reported_at is not None else self.asked_at
        if now - since >= UNRESPONSIVE_S:
            self.reported_at = now
            bridge.tell_view("processfailed", RENDER_PROCESS_UNRESPONSIVE)

    def answered(self, result, error):
        # Any answer will do, an error too (no page world at that moment): the renderer is there to give it.
        self.asked_at = None
        self.reported_at = None

    def on_event(self, event):
        """Every event from Chromium, before the bridge's own handling."""
        method = event.get("method")
        params = event.get("params", {})
        session = event.get("sessionId")
        bridge = self.bridge
        if method == "Target.attachedToTarget" and session == bridge.session and session is not None:
            if params["targetInfo"].get("type") == "iframe":
                target = params["targetInfo"]["targetId"]
                self.frames[params["sessionId"]] = target
                self.frame_targets.add(target)
                self.gone.discard(target)
                bridge.cdp.send("Inspector.enable", session=params["sessionId"])
        elif method == "Target.detachedFromTarget":
            self.frames.pop(params.get("sessionId"), None)
        elif method == "Target.targetCrashed":
            self.crashed(params.get("targetId"))
        elif method == "Inspector.targetCrashed":
            self.crashed(bridge.target if session == bridge.session else self.frames.get(session))
        elif method == "Page.frameNavigated" and session == bridge.session:
            # A new document of the view's: a renderer shows it again (Chromium's error page after a crash).
            self.gone.discard(bridge.target)
            self.asked_at = self.reported_at = None

    def crashed(self, target):
        """Chromium tells of a crash twice (the target's session, and the browser's list of targets): once
        is told."""
        bridge = self.bridge
        if target is None or target in self.gone:
            return
        if target == bridge.target:
            self.gone.add(target)
            self.asked_at = self.reported_at = None
            bridge.tell_view("processfailed", RENDER_PROCESS_EXITED)
        elif target in self.frame_targets:
            self.gone.add(target)
            bridge.tell_view("processfailed", FRAME_RENDER_PROCESS_EXITED)

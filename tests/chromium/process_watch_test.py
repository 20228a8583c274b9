"""The bridge's watch over the view's processes (chromium/process_watch.py) on its own: Chromium's events and
the renderer's answers are played in a fixed order against a clock of the test's own, and the oracle is what
the view is told. The orders a real run gives only now and then come first: a crash told twice, a frame's
crash told after its session detached.

usage: process_watch_test.py"""

import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "chromium"))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "wine"))
from checkout_rig import check_rows  # noqa: E402
import process_watch  # noqa: E402
from process_watch import ProcessWatch  # noqa: E402

VIEW, FRAME, OTHER = "VIEW", "FRAME", "POPUP"
SESSION, FRAME_SESSION = "view-session", "frame-session"


class Bridge:
    """What the watch uses of the bridge: the view's session and target, its commands, the view's line."""

    def __init__(self):
        self.session, self.target = SESSION, VIEW
        self.told = []
        self.questions = []  # replies of the questions asked, unanswered
        self.cdp = self

    def tell_view(self, *fields):
        self.told.append(" ".join(str(f) for f in fields))

    def command(self, method, params=None, reply=None):
        if method == "Runtime.evaluate":
            self.questions.append(reply)

    def send(self, method, params=None, session=None, reply=None):
        pass


class Clock:
    def __init__(self):
        self.now = 100.0

    def __call__(self):
        return self.now


# Steps: each is called with (watch, bridge, clock).
def event(method, params, session=None):
    def step(watch, bridge, clock):
        message = {"method": method, "params": params}
        if session:
            message["sessionId"] = session
        watch.on_event(message)
    return step


def frame_attached(target=FRAME, session=FRAME_SESSION, kind="iframe"):
    return event("Target.attachedToTarget",
                 {"sessionId": session, "targetInfo": {"targetId": target, "type": kind}}, session=SESSION)


def crashed(target):
    """Chromium's list of targets tells of the crash."""
    return event("Target.targetCrashed", {"targetId": target, "status": "killed", "errorCode": 9})


def crashed_on(session):
    """The crashed target's own session tells of it."""
    return event("Inspector.targetCrashed", {}, session=session)


def seconds(count):
    """Time passes, the watch woken every second as the bridge's loop does."""
    def step(watch, bridge, clock):
        for _ in range(int(count / process_watch.PING_S)):
            clock.now += process_watch.PING_S
            watch.tick()
    return step


def answers(watch, bridge, clock):
    while bridge.questions:
        bridge.questions.pop(0)({"result": {"type": "number", "value": 0}}, None)


def committed(watch, bridge, clock):
    event("Page.frameNavigated", {"frame": {"id": "MAIN", "url": "chrome-error://chromewebdata/"}},
          session=SESSION)(watch, bridge, clock)


EXITED, UNRESPONSIVE, FRAME_EXITED = ("processfailed 1", "processfailed 2", "processfailed 3")

ROWS = [
    dict(name="the view's renderer crashing, told by both, is told to the view once",
         steps=[crashed_on(SESSION), crashed(VIEW)], told=[EXITED]),
    dict(name="told by the list of targets first, then by the session: once",
         steps=[crashed(VIEW), crashed_on(SESSION)], told=[EXITED]),
    dict(name="a crash of the view's, then a new document, then another crash: told twice",
         steps=[crashed(VIEW), committed, crashed_on(SESSION)], told=[EXITED, EXITED]),
    dict(name="a cross-origin frame's renderer crashing is the frame's",
         steps=[frame_attached(), crashed_on(FRAME_SESSION), crashed(FRAME)], told=[FRAME_EXITED]),
    dict(name="a frame's crash told after its session detached is still the frame's",
         steps=[frame_attached(), event("Target.detachedFromTarget", {"sessionId": FRAME_SESSION, "targetId": FRAME}),
                crashed(FRAME)],
         told=[FRAME_EXITED]),
    # A pop-up's window, the browser's other targets: not the view's processes.
    dict(name="another target's crash is nobody's", steps=[crashed(OTHER), crashed_on("elsewhere")], told=[]),
    dict(name="a renderer that answers is never unresponsive",
         steps=[seconds(1), answers] * 20 + [seconds(process_watch.UNRESPONSIVE_S - 1), answers] * 3, told=[]),
    dict(name="unanswered for long enough: unresponsive, and again every few seconds while it stays so",
         steps=[seconds(1), seconds(process_watch.UNRESPONSIVE_S - 1)], told=[],
         then=[seconds(1), seconds(process_watch.UNRESPONSIVE_S)], then_told=[UNRESPONSIVE, UNRESPONSIVE]),
    dict(name="once it answers, it is responsive again: a new silence starts from nothing",
         steps=[seconds(1 + process_watch.UNRESPONSIVE_S), answers, seconds(process_watch.UNRESPONSIVE_S - 1)],
         told=[UNRESPONSIVE]),
    dict(name="a crashed renderer is not also unresponsive", steps=[seconds(1), crashed(VIEW), seconds(20)],
         told=[EXITED]),
    dict(name="only one question at a time, however long the silence",
         steps=[seconds(30)], told=[UNRESPONSIVE] * 5, questions=1),
    dict(name="before the view has its page nothing is asked",
         steps=[lambda watch, bridge, clock: setattr(bridge, "session", None), seconds(30)], told=[], questions=0),
]


def run_row(row):
    bridge, clock = Bridge(), Clock()
    watch = ProcessWatch(bridge, clock=clock)
    for step in row["steps"]:
        step(watch, bridge, clock)
    complaints = []
    if bridge.told != row["told"]:
        complaints.append(f"told the view {bridge.told!r}, expected {row['told']!r}")
    if "then" in row:
        bridge.told.clear()
        for step in row["then"]:
            step(watch, bridge, clock)
        if bridge.told != row["then_told"]:
            complaints.append(f"then told the view {bridge.told!r}, expected {row['then_told']!r}")
    if "questions" in row and len(bridge.questions) != row["questions"]:
        complaints.append(f"{len(bridge.questions)} questions waiting, expected {row['questions']}")
    return complaints


if __name__ == "__main__":
    check_rows(ROWS, run_row)

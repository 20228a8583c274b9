"""The bridge's listeners in the view's documents (its keys, the context-menu guard, the history watch): scripts
run in the bridge's own world as each document begins, in the view's session and in each cross-origin frame's.

`document.open()` erases every listener of the document and its window, the bridge's too, and begins no new
document: the window and the bridge's world in it stay (and nothing runs the scripts again). Chromium tells of
it (`Page.documentOpened`, naming the frame), and the scripts that added listeners there run again in that
frame's world. The Navigation API's listener (navigations.py) is on the `navigation` object, which
`document.open()` leaves alone: run again, it would report every navigation twice."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from keys import WORLD  # noqa: E402


class Watchers:
    def __init__(self, bridge):
        self.bridge = bridge
        self.again = {}  # session -> the scripts to run again in a document of its opened anew

    def add(self, session, source, again=True, reply=None):
        """Runs `source` in the bridge's world of every document of `session`, those showing now too; `again`:
        also in a document opened anew."""
        self.bridge.cdp.send("Page.addScriptToEvaluateOnNewDocument",
                             {"source": source, "worldName": WORLD, "runImmediately": True}, session=session,
                             reply=reply)
        if again:
            self.again.setdefault(session, []).append(source)

    def drop(self, session, source):
        """Documents opened anew in `session` go without `source` from now on."""
        if source in self.again.get(session, []):
            self.again[session].remove(source)

    def forget(self, session):
        self.again.pop(session, None)

    def opened(self, session, frame):
        """The document of `frame` (in `session`) was opened anew: its listeners are gone."""
        if not self.again.get(session):
            return
        self.bridge.trace(f"document opened anew in frame {frame} of {session}: its listeners again")
        # The world the scripts ran in is still the frame's: asked for by its name, Chromium answers with it.
        self.bridge.cdp.send("Page.createIsolatedWorld", {"frameId": frame, "worldName": WORLD}, session=session,
                             reply=lambda result, error: self.run(session, result))

    def run(self, session, result):
        for source in self.again.get(session, []) if result else []:
            # A block of its own: the script's top-level declarations are already there from its first run.
            self.bridge.cdp.send("Runtime.evaluate",
                                 {"expression": "{\n" + source + "\n}", "contextId": result["executionContextId"]},
                                 session=session)

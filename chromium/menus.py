"""Chromium's own context menu (Back, Save as, Print, Inspect, Open link in new window), kept from the view
while the program has WebView2's default context menus turned off, in every frame at any depth. The page's
own contextmenu listeners still hear the right-click (or the menu key): only the browser's menu is gone."""

# The document's first listener (added before any script of the page, capturing on the window, in the
# bridge's world): no listener of the page's comes before it or can stop the event from reaching it. It
# cancels the default only, so the event goes on to the page's own listeners.
NO_MENU = "addEventListener('contextmenu', e => e.preventDefault(), true);"


class Menus:
    def __init__(self, bridge):
        self.bridge = bridge
        self.enabled = True  # WebView2's default
        self.sessions = []  # the view's and its cross-origin frames' sessions, as the keys follow them
        self.scripts = {}  # session -> NO_MENU's identifier there (None until Chromium names it)

    def watch(self, session):
        if session not in self.sessions:
            self.sessions.append(session)
        if not self.enabled:
            self.turn_off(session)

    def forget(self, session):
        if session in self.sessions:
            self.sessions.remove(session)
        self.scripts.pop(session, None)

    def set_enabled(self, enabled):
        if enabled == self.enabled:
            return
        self.enabled = enabled
        for session in self.sessions:
            if enabled:
                self.turn_on(session)
            else:
                self.turn_off(session)

    def turn_off(self, session):
        if session in self.scripts:
            return
        self.scripts[session] = None
        # Again in a document opened anew (document.open() erases its listeners).
        self.bridge.watchers.add(session, NO_MENU, reply=lambda result, error: self.added(session, result, error))

    def added(self, session, result, error):
        if error:
            self.bridge.trace(f"no menu listener in {session}: {error}")
        if session not in self.scripts or not result:
            return
        self.scripts[session] = result["identifier"]
        # Turned on again before Chromium named the script.
        if self.enabled:
            self.turn_on(session)

    def turn_on(self, session):
        # Documents to come show the menu again; a document already showing keeps the listener until it
        # goes, as WebView2 applies a setting changed after a navigation has started from the next one.
        identifier = self.scripts.get(session)
        if identifier is None:
            return
        self.bridge.watchers.drop(session, NO_MENU)
        del self.scripts[session]
        self.bridge.cdp.send("Page.removeScriptToEvaluateOnNewDocument", {"identifier": identifier},
                             session=session)

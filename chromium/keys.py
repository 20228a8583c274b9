"""The view's keys and keyboard focus, for the bridge: AcceleratorKeyPressed from the keys a person presses in
any frame, Tab at the page's ends put to the host (MoveFocusRequested), MoveFocus carried out, and Chromium's
window kept with the checkout window (above it, undecorated) and given the X input focus when the view has
the focus.

Escape is heard twice over: by the page's listeners, and on Chromium's X window (x_windows.EscapeWatch), which
hears it where the page cannot (Chromium takes Escape itself to leave full screen; a page busy in a script
loop hears nothing until it is done). One press is told once: the page's report when it comes, which says
which frame heard it and keeps the page's order of keys; the X window's when the page has said nothing within
ESCAPE_GRACE_S. A page's report that comes after the X window's stood in is the same press, and is not told
again."""

import os
import selectors
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import x_windows  # noqa: E402

# The bridge's scripts run in a world of its own in every document: the page's scripts cannot reach them.
WORLD = "quillmoor"
# Keys pressed in the page, by a person only (a page's script can dispatch key events of its own, which
# WebView2 never reports). A key counts as an accelerator as WebView2 counts it: Ctrl or Alt held, or a key
# that types no character. The virtual key is the event's keyCode, which Chromium gives as Windows' virtual
# key.
KEY_BINDING = "quillmoorKey"
ESCAPE = 27
# How long a press heard on the X window waits for the page's report of it. The page's comes within
# milliseconds when it hears the key at all; a late one is still known as the same press for LATE_S.
ESCAPE_GRACE_S = 1.0
LATE_S = 30.0
# Tab past the top document's last element, or Shift+Tab before its first: the focus would leave the page,
# which is the host's to decide (MoveFocusRequested, NEXT 1 or PREVIOUS 2). The page keeps it meanwhile.
EDGE_BINDING = "quillmoorFocusEdge"
KEY_WATCH = """
for (const type of ['keydown', 'keyup']) {
  addEventListener(type, e => {
    if (!e.isTrusted || ['Shift', 'Control', 'Alt'].includes(e.key)) return;
    if (!(e.ctrlKey || e.altKey || e.key.length !== 1)) return;
    const kind = (type === 'keydown' ? 0 : 1) + (e.altKey ? 2 : 0);
    // The frame's depth below the top document (0), for the bridge's trace.
    let depth = 0;
    for (let w = window; w !== top; w = w.parent) depth += 1;
    %s(kind + ' ' + e.keyCode + ' ' + depth);
  }, true);
}
if (window === top) {
  // The page's elements in the order Tab visits them: positive tabindex first, then the document's order.
  const tabbable = () => [...document.querySelectorAll('*')]
    .filter(e => e.tabIndex >= 0 && !e.disabled && !e.closest('[inert]') && e.getClientRects().length > 0 &&
            getComputedStyle(e).visibility === 'visible' && !(e.localName === 'a' && !e.hasAttribute('href')) &&
            !(e.localName === 'input' && e.type === 'hidden'))
    .map((e, i) => [e, i])
    .sort(([a, i], [b, j]) => ((a.tabIndex || Infinity) - (b.tabIndex || Infinity)) || i - j)
    .map(([e]) => e);
  addEventListener('keydown', e => {
    if (!e.isTrusted || e.key !== 'Tab' || e.ctrlKey || e.altKey || e.metaKey) return;
    const list = tabbable();
    const at = list.indexOf(document.activeElement);
    if (list.length && at !== (e.shiftKey ? 0 : list.length - 1)) return;
    e.preventDefault();
    %s(e.shiftKey ? '2' : '1');
  }, true);
  // MoveFocus: the element that had the focus (PROGRAMMATIC 0, when there is one), the first (NEXT 1) or the
  // last (PREVIOUS 2).
  globalThis.quillmoorFocus = reason => {
    const active = document.activeElement;
    if (reason === 0 && active && active !== document.body && active !== document.documentElement) return;
    const list = tabbable();
    const target = reason === 2 ? list[list.length - 1] : list[0];
    if (target) target.focus({focusVisible: true});
  };
}
""" % (KEY_BINDING, EDGE_BINDING)


class _Escape:
    """A press or release of Escape (its key event kind) heard on the X window or by the page, waiting `until` for
    the other to hear it too."""

    def __init__(self, kind, heard_by, told, until):
        self.kind, self.heard_by, self.told, self.until = kind, heard_by, told, until


class Keys:
    def __init__(self, bridge, clock=time.monotonic):
        self.bridge = bridge
        self.clock = clock
        self.frame_sessions = set()  # the view's cross-origin frames at any depth, each in a session of its own
        self.context = None  # the bridge's world in the view's current top document
        self.screen = None
        self.window = None  # Chromium's X window
        self.host = 0  # the checkout's X window
        self.escape_watch = None  # Escape on Chromium's X window
        self.in_view = False  # the view has the focus, as the host last said
        self.escapes = []  # presses and releases of Escape heard by one of the two, oldest first
        self.due = None  # when the bridge's loop next wakes the keys (time.monotonic)

    def watch(self, session):
        """Keys in the documents of `session` (the view's, or a cross-origin frame's), and in the frames of its
        own that run in processes of their own."""
        send = self.bridge.cdp.send
        send("Runtime.enable", session=session)
        for binding in (KEY_BINDING, EDGE_BINDING):
            send("Runtime.addBinding", {"name": binding, "executionContextName": WORLD}, session=session)
        self.bridge.watchers.add(session, KEY_WATCH)
        self.bridge.menus.watch(session)
        send("Target.setAutoAttach", {"autoAttach": True, "waitForDebuggerOnStart": False, "flatten": True},
             session=session)

    def on_event(self, event):
        """Takes the events of the view's frames and of its keys; True when it took this one."""
        method, params, session = event.get("method"), event.get("params", {}), event.get("sessionId")
        ours = session is not None and (session == self.bridge.session or session in self.frame_sessions)
        if not ours:
            return False
        if method == "Target.attachedToTarget":
            if params["targetInfo"].get("type") == "iframe":
                self.frame_sessions.add(params["sessionId"])
                self.watch(params["sessionId"])
            return True
        if method == "Target.detachedFromTarget":
            self.frame_sessions.discard(params.get("sessionId"))
            self.bridge.menus.forget(params.get("sessionId"))
            self.bridge.watchers.forget(params.get("sessionId"))
            return True
        if method == "Page.documentOpened":
            self.bridge.watchers.opened(session, params["frame"]["id"])
            return session != self.bridge.session
        if method == "Runtime.executionContextCreated" and session == self.bridge.session:
            context = params["context"]
            if context.get("name") == WORLD and context.get("auxData", {}).get("frameId") == self.bridge.main_frame:
                self.context = context["id"]
            return False
        if method == "Runtime.bindingCalled" and params.get("name") == KEY_BINDING:
            kind, key, depth = params["payload"].split()
            self.bridge.trace(f"key {kind} {key} heard in session {session} at depth {depth}")
            self.page_key(int(kind), int(key))
            return True
        if method == "Runtime.bindingCalled" and params.get("name") == EDGE_BINDING:
            self.bridge.tell_view("movefocus", params["payload"])
            return True
        return session != self.bridge.session

    # ---- Escape, from the page and from the X window ----

    def page_key(self, kind, key):
        if key != ESCAPE or self.escape_watch is None:
            self.bridge.tell_view("key", kind, key)
            return
        heard = self.first(kind, "x", told=False) or self.first(kind, "x", told=True)
        if heard:
            self.escapes.remove(heard)
            if not heard.told:
                self.bridge.tell_view("key", kind, key)
        else:
            self.bridge.tell_view("key", kind, key)
            self.escapes.append(_Escape(kind, "page", True, self.clock() + LATE_S))
        self.plan()

    def x_readable(self):
        for pressed, alt in self.escape_watch.read():
            kind = (0 if pressed else 1) + (2 if alt else 0)
            self.bridge.trace(f"key {kind} {ESCAPE} heard on the x window")
            heard = self.first(kind, "page")
            if heard:
                self.escapes.remove(heard)
            else:
                self.escapes.append(_Escape(kind, "x", False, self.clock() + ESCAPE_GRACE_S))
        self.plan()

    def wake(self, now):
        if self.due is None or now < self.due:
            return
        for escape in [e for e in self.escapes if e.until <= now]:
            if escape.heard_by == "x" and not escape.told:
                # The page never heard it (in full screen, busy in a script loop, its document just opened anew).
                self.bridge.tell_view("key", escape.kind, ESCAPE)
                escape.told, escape.until = True, now + LATE_S
            else:
                self.escapes.remove(escape)
        self.plan()

    def first(self, kind, heard_by, told=None):
        return next((e for e in self.escapes if (e.kind, e.heard_by) == (kind, heard_by) and
                     told in (None, e.told)), None)

    def plan(self):
        self.due = min((e.until for e in self.escapes), default=None)

    # ---- focus ----

    def adopt_window(self, host):
        """The view exists: Chromium's window becomes the checkout window's (kept above it by a window manager,
        with no frame of its own). Shown, Chromium's window may have taken the keyboard from the checkout
        window; it has it only once the view is given the focus."""
        self.host = int(host or 0)
        self.screen = x_windows.Screen.open()
        if self.screen is None or self.bridge.browser is None:
            return
        self.window = self.screen.window_of(self.bridge.browser.pid, 5.0)
        self.bridge.trace(f"x window {self.window} over {self.host}")
        if not self.window:
            return
        self.escape_watch = x_windows.EscapeWatch.open(self.window)
        if self.escape_watch:
            self.bridge.selector.register(self.escape_watch, selectors.EVENT_READ, self.x_readable)
        self.bridge.trace(f"escape from the x window: {'yes' if self.escape_watch else 'no'}")
        self.screen.undecorate(self.window)
        if self.host:
            self.screen.keep_above(self.window, self.host)
            # A hidden checkout window (a prepared start) cannot take it: Chromium's is withdrawn next.
            if self.screen.focused() == self.window and self.screen.viewable(self.host):
                self.screen.activate(self.host)
                self.screen.wait_for_focus(self.host, 2.0)

    def focus(self, reason):
        self.in_view = True
        if self.screen and self.window:
            self.screen.activate(self.window)
        self.focus_in_page(int(reason))

    def unfocus(self):
        self.in_view = False
        if self.screen and self.host:
            self.screen.activate(self.host)

    def shown(self):
        """Chromium's window is back on the screen: a hidden window could not take the keyboard the view was
        given meanwhile."""
        if self.in_view and self.screen and self.window:
            self.screen.activate(self.window)

    def focus_moved(self, reason, handled):
        # Left to the page, the focus goes round: WebView2's default when the host does not take it.
        if handled != "1":
            self.focus_in_page(int(reason))

    def focus_in_page(self, reason):
        if self.context is not None:
            self.bridge.command("Runtime.evaluate", {"expression": f"quillmoorFocus({reason})",
                                                     "contextId": self.context})

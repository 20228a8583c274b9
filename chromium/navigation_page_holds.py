"""Navigations that ask the network for nothing (a page's own blob: document, about:blank), held in the page:
by its navigate event, or, for those the page's navigate event never sees (a cross-origin frame sending the
top to such an address, the page's own move back to such an entry), where the page makes them when a script
of the bridge's can see it (a link clicked, history.back()), and otherwise stopped as Chromium begins them.
Either way they are put to the view, and started again from the page once allowed. A part of Navigations
(navigations.py), on its state."""

import json

from keys import WORLD
from web_error import OPERATION_CANCELED

# The page's navigate event (the Navigation API) shows a navigation without a request first. The listener is
# the document's first (added before any script of the page, and capturing), so no listener of the page's can
# hide the event from it. It cancels the navigation and reports it; once the view has allowed it, the bridge
# starts it again from this world (quillmoorGo), as the page did, and the listener lets that one through.
# Network addresses are left to Fetch; downloads, fragment moves and history moves (which cannot be
# cancelled) are no navigation the view is asked about here.
BINDING = "quillmoorNavigation"
WATCH = """
if (window === top) {
  let allowed = null;
  globalThis.quillmoorGo = (url, replace) => {
    allowed = url;
    if (replace) location.replace(url); else location.assign(url);
  };
  navigation.addEventListener('navigate', e => {
    const url = e.destination.url;
    if (/^https?:/.test(url) || e.hashChange || e.downloadRequest !== null || !e.cancelable) return;
    if (url === allowed) { allowed = null; return; }
    e.preventDefault();
    const user = e.userInitiated || navigator.userActivation.isActive;
    %s(JSON.stringify({url, user, replace: e.navigationType === 'replace'}));
  }, true);
}
""" % BINDING

# A cross-origin frame's link to the top (target=_top, or _parent one frame deep) with such an address: the
# top's navigate event never fires for it, and Chromium may commit it before a stop arrives, so the click is
# held in the frame, by a listener in the bridge's world there, first of the frame's listeners. Allowed, the
# bridge sends the top there from this world.
FRAME_BINDING = "quillmoorFrameLink"
FRAME_WATCH = """
if (window !== top) {
  addEventListener('click', e => {
    if (e.button !== 0 || e.ctrlKey || e.shiftKey || e.metaKey || e.altKey) return;
    const link = e.composedPath().find(n => n instanceof Element && n.matches('a[href], area[href]'));
    if (!link || link.hasAttribute('download')) return;
    const target = (link.getAttribute('target') || document.querySelector('base[target]')?.target || '')
      .toLowerCase();
    if (!(target === '_top' || (target === '_parent' && parent === top))) return;
    const url = link.href;
    if (/^(https?|data|javascript):/i.test(url)) return;
    e.preventDefault();
    %s(JSON.stringify({url, user: e.isTrusted}));
  }, true);
}
""" % FRAME_BINDING


class PageHolds:
    def cdp_Runtime_bindingCalled(self, params):
        if params.get("name") == BINDING:
            self.held(params)

    def held(self, params):
        """The page's navigate event gave up a navigation that asks the network for nothing: it is put to the
        view like any other. Nothing of the page it would leave (which may still be loading) is its own."""
        asked = json.loads(params["payload"])
        navigation = self.new(asked["url"], bool(asked["user"]))
        navigation.held = (params["executionContextId"], bool(asked["replace"]))
        self.announce(navigation)

    def resume_held(self, navigation):
        context, replace = navigation.held
        self.resumed = navigation
        reply = lambda result, error: self.resume_replied(navigation, result, error)  # noqa: E731
        if navigation.held_in:
            # A frame of another origin reaches only the top's href and replace(); its click's activation
            # may be gone by now.
            top = f"top.location.replace({json.dumps(navigation.url)})" if replace else \
                f"top.location.href = {json.dumps(navigation.url)}"
            self.bridge.cdp.send("Runtime.evaluate", {"expression": top, "contextId": context, "userGesture": True},
                                 session=navigation.held_in, reply=reply)
            return
        expression = f"quillmoorGo({json.dumps(navigation.url)}, {json.dumps(replace)})"
        self.bridge.command("Runtime.evaluate", {"expression": expression, "contextId": context}, reply=reply)

    def resume_replied(self, navigation, result, error):
        # The page it came from is gone (another navigation replaced it while the view decided).
        if error or (result or {}).get("exceptionDetails"):
            self.complete(navigation, False, OPERATION_CANCELED)

    def frame_requested(self, session, params):
        """A cross-origin frame (the issuer's) asks to send the top to an address that asks the network for
        nothing: the top's navigate event does not fire for a frame of another origin, and Fetch never sees it.
        Chromium tells of it in the frame's session before it begins; it is stopped there and put to the view.
        Allowed, the frame's world starts it again, where the frame's blob: addresses resolve. (data: Chromium
        stops itself; javascript: reaches no other origin.)"""
        url = params.get("url", "")
        if (params.get("frameId") != self.bridge.main_frame or params.get("disposition", "currentTab") != "currentTab"
                or url.startswith(("http:", "https:", "data:", "javascript:"))):
            return
        if self.resumed is not None and self.resumed.held_in == session and self.resumed.url == url:
            return  # the one the view allowed, started again
        self.bridge.command("Page.stopLoading")
        self.bridge.trace(f"stopped the top's navigation to {url[:120]}, asked by a frame")
        send = self.bridge.cdp.send

        def frame_tree(result, error):
            if result:
                send("Page.createIsolatedWorld", {"frameId": result["frameTree"]["frame"]["id"], "worldName": WORLD},
                     session=session, reply=world)

        def world(result, error):
            if result:
                context = result["executionContextId"]
                send("Runtime.evaluate", {"expression": "navigator.userActivation.isActive", "contextId": context,
                                          "returnByValue": True},
                     session=session, reply=lambda result, error: announce(context, result))

        def announce(context, result):
            # The frame's transient activation, as for the top's own: a click, or a script run from one.
            navigation = self.new(url, bool(((result or {}).get("result") or {}).get("value")))
            navigation.held, navigation.held_in = (context, False), session
            self.announce(navigation)

        send("Page.getFrameTree", session=session, reply=frame_tree)

    def frame_link(self, session, params):
        """A cross-origin frame's link to the top with an address that asks the network for nothing, held
        where it was clicked."""
        asked = json.loads(params["payload"])
        navigation = self.new(asked["url"], bool(asked["user"]))
        navigation.held, navigation.held_in = (params["executionContextId"], False), session
        self.announce(navigation)

    def page_moved(self, url):
        """The page's own move back or forward (history.back()) to an entry that asks the network for nothing
        (the loading page) can be neither cancelled by its navigate event nor held in Fetch: it is stopped as it
        begins, and then put to the view. True when it was stopped."""
        if url.startswith(("http:", "https:")):
            return False  # pauses in Fetch
        if any(moving.url == url for moving in self.bridge.history.moving):
            return False  # the view's, allowed
        self.bridge.command("Page.stopLoading", reply=lambda result, error: self.move_stopped(url, error))
        return True

    def move_stopped(self, url, error):
        if error:
            # Chromium was already committing it: the commit will say so.
            self.bridge.trace(f"could not stop the page's move to {url[:120]}: {error.get('message')}")
            return
        self.bridge.trace(f"stopped the page's move to {url[:120]}")
        self.bridge.command("Page.getNavigationHistory",
                            reply=lambda result, error: self.bridge.history.moved_by_page(url, result))

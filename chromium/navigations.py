"""The view's navigations: every main-frame navigation is put to the view (NavigationStarting) before anything
of it happens, carried out only if the view allows it, and its end reported (NavigationCompleted). Chromium names
a navigation by its request id, shared by every hop of a redirect, which is also its document's loader id.

This file holds what the view is told and what it decides. Where a navigation is held until then is each kind's
own: one that asks the network where its request pauses in Fetch (navigation_requests.py), one that asks it for
nothing in the page (navigation_page_holds.py), a move back or forward by the input that asks for it
(history.py). How each ends, and the commits no allowed navigation owns, are navigation_ends.py's."""

import base64

from navigation_ends import ABORTED, FIRST_PAGE, NavigationEnds
from navigation_page_holds import BINDING, FRAME_BINDING, FRAME_WATCH, WATCH, PageHolds
from navigation_requests import RequestHolds, address_key
from web_error import OPERATION_CANCELED, web_error_status

__all__ = ["FIRST_PAGE", "BINDING", "WATCH", "FRAME_BINDING", "FRAME_WATCH", "Navigations"]


class Asked:
    """A Page.navigate of the view's. Its reply names its loader only once it has committed or failed, long
    after its request paused; until Chromium is about to send that request, it is known by its address."""

    def __init__(self, url, navigation):
        self.key = address_key(url)
        self.navigation = navigation  # already announced, for an address that never pauses in Fetch


class Navigation:
    def __init__(self, number, url, user):
        self.number = number
        self.url = url
        self.user = user
        self.redirected = False
        # Chromium's request id, shared by every hop of a redirect chain, and its document's loader id
        self.network_id = None
        self.fetch_id = None  # the paused request waiting for the view's decision
        self.document = None  # for NavigateToString: the address shown once it loads
        self.held = None  # (execution context, replace) of a navigation the page's navigate event gave up
        self.held_in = None  # the session of the cross-origin frame that asked for it, when a frame did
        self.entry = None  # the history entry of a move back or forward the customer asked for
        self.in_flight = False  # its request sent before the view's answer (early)
        self.allowed = False  # the view's answer on the current hop
        self.next_hop = None  # a redirect's next request, paused before the view answered about this hop
        self.committed = False
        self.http_status = 0
        self.download = False  # Chromium made it a download
        self.done = False


class Navigations(RequestHolds, PageHolds, NavigationEnds):
    def __init__(self, bridge, early=False):
        self.bridge = bridge
        self.early = early
        self.numbered = {}  # number -> Navigation
        self.resumed = None  # a navigation without a request, started again from the page once allowed
        self.last_number = 0
        self.gestures = {}  # network id -> hasUserGesture, from Network.requestWillBeSent
        self.waiting = {}  # network id -> Fetch.requestPaused event that came before requestWillBeSent
        self.asked = []  # the view's Page.navigate calls whose request Chromium has not named yet, oldest first
        self.view_requests = set()  # network ids of the view's own requests, until they pause
        self.latest_request = None  # network id of the main frame's newest navigation request
        self.requested = False  # the page asked to send the top elsewhere, and that has not begun yet
        self.stopped = False  # the main frame has stopped loading since it last started
        self.aborted = None  # given up by Chromium; a navigation beginning next replaced it, else it ended

    # ---- the view's calls ----

    def view_navigate(self, url):
        if url.startswith(("https:", "http:")):
            # Announced when its request pauses, as the user's.
            self.navigate(url)
            return
        self.announce(self.new(url, True))

    def view_document(self, html):
        url = "data:text/html;charset=utf-8;base64," + base64.b64encode(html.encode("utf-8")).decode()
        navigation = self.new(url, True)
        navigation.document = "about:blank"
        self.announce(navigation)

    def decided(self, number, cancel):
        navigation = self.numbered.get(int(number))
        if navigation is None or navigation.done:
            return
        if cancel:
            for request in (navigation.fetch_id, (navigation.next_hop or {}).get("requestId")):
                if request:
                    self.bridge.fail_request(request)
            self.complete(navigation, False, OPERATION_CANCELED)
            return
        navigation.allowed = True
        if navigation.fetch_id:
            self.bridge.cdp.send("Fetch.continueRequest", {"requestId": navigation.fetch_id})
        elif navigation.in_flight:
            self.next_hop_allowed(navigation)  # its answer goes on when it arrives
        elif navigation.entry is not None:
            self.bridge.history.go(navigation)
        elif navigation.held:
            self.resume_held(navigation)
        else:
            # An address that never reaches the network: the view asked for it, the decision let it through.
            self.navigate(navigation.url, navigation)
        navigation.fetch_id = None

    # ---- what the view is told ----

    def new(self, url, user):
        self.last_number += 1
        return Navigation(self.last_number, url, user)

    def announce(self, navigation):
        self.numbered[navigation.number] = navigation
        self.bridge.tell_view("starting", navigation.number, navigation.url, int(navigation.user),
                              int(navigation.redirected))

    def complete(self, navigation, success, status):
        if navigation.done:
            return
        navigation.done = True
        if self.aborted is navigation:
            self.aborted = None
        if self.resumed is navigation:
            self.resumed = None
        self.bridge.history.forget(navigation)
        self.bridge.tell_view("completed", navigation.number, int(success), status)

    def navigate(self, url, navigation=None):
        asked = Asked(url, navigation)
        self.asked.append(asked)
        self.bridge.command("Page.navigate", {"url": url},
                            reply=lambda result, error: self.navigate_replied(asked, result, error))

    def navigate_replied(self, asked, result, error):
        # A request not named by now never will be: the navigation was refused, replaced, or stayed within
        # the document.
        if asked in self.asked:
            self.asked.remove(asked)
        text = (result or {}).get("errorText") or ((error or {}).get("message") if error else "")
        download = bool((result or {}).get("isDownload"))
        if not text and not download:
            return
        navigation = asked.navigation or self.by_network_id((result or {}).get("loaderId"))
        if navigation is None:
            return
        navigation.download = navigation.download or download
        if text == ABORTED or download:
            self.given_up(navigation)
        else:
            self.complete(navigation, False, web_error_status(text))

    def by_network_id(self, network_id):
        if not network_id:
            return None
        for navigation in reversed(list(self.numbered.values())):
            if navigation.network_id == network_id:
                return navigation
        return None

    # ---- Chromium's events ----

    def on_event(self, method, params):
        """An event of the view's own session."""
        handler = getattr(self, "cdp_" + method.replace(".", "_"), None)
        if handler:
            handler(params)

"""The view's navigations: every main-frame navigation is put to the view (NavigationStarting) before anything
of it happens, carried out only if the view allows it, and its end reported (NavigationCompleted).

A navigation that asks the network is held where its document request pauses in Fetch; one that asks the
network for nothing (a page's own blob: document, about:blank) is held by the page's navigate event; a move
back or forward is held by the input that asks for it (history.py). Those the page's navigate event never sees
(a cross-origin frame sending the top to such an address, the page's own move back to such an entry) are held
where the page makes them when a script of the bridge's can see it (a link clicked, history.back()), and
otherwise stopped as Chromium begins them; either way they are put to the view. A commit no allowed navigation
owns is traced as "unannounced commit": the real-engine tests fail on it. Chromium names a navigation by its
request id, shared by every hop of a redirect, which is also its document's loader id.

By default a held request waits for the view's answer before it is sent, so a refused page's server never
hears of it. WebView2 is not as strict: "for performance reasons, GET HTTP requests may happen while the host
is responding" (ICoreWebView2NavigationStartingEventArgs::get_Cancel). With `early` (QUILLMOOR_WINDOWS_TIMING=1)
the bridge does the same: a GET goes out as soon as it is announced, and its answer waits at the response
stage, so the page commits only once allowed and a cancel fails it there."""

import base64
import json
import urllib.parse

from keys import WORLD
from web_error import CONNECTION_ABORTED, OPERATION_CANCELED, web_error_status

# An app window's first page is empty, and may commit after the view's first navigation has begun: no page can
# go there itself (Chromium stops a page's own data: navigations of the top), so a commit of it is never the
# view's.
FIRST_PAGE = "data:text/html,"
# Chromium gives up a navigation that shows nothing (net::ERR_ABORTED) when another replaces it, and also when
# its answer is a download or has no content, or the page stops it (window.stop()). WebView2 reports the first
# as OPERATION_CANCELED, the others as CONNECTION_ABORTED, the page before still shown.
ABORTED = "net::ERR_ABORTED"
NO_CONTENT = (204, 205)
SAME_DOCUMENT = ("sameDocument", "historySameDocument")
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


def address_key(url):
    """An http(s) address as Chromium writes it in its events: scheme and host in lower case, no default port,
    a path of at least /."""
    try:
        parts = urllib.parse.urlsplit(url)
        port = parts.port
    except ValueError:
        return url
    scheme = parts.scheme.lower()
    if scheme not in ("http", "https") or not parts.hostname or "@" in parts.netloc:
        return url
    host = f"[{parts.hostname}]" if ":" in parts.hostname else parts.hostname
    if port not in (None, {"http": 80, "https": 443}[scheme]):
        host += f":{port}"
    return urllib.parse.urlunsplit((scheme, host, parts.path or "/", parts.query, parts.fragment))


def request_url(params):
    request = params["request"]
    return request["url"] + request.get("urlFragment", "")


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


class Navigations:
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

    def given_up(self, navigation):
        """Chromium aborted the navigation. Replaced by another, it was cancelled; otherwise it ended where it
        was, and the page before stays. Which it was is known now, or from what comes next."""
        if navigation.done:
            return
        # A page that showed and was stopped while it loaded: as before, nothing ends.
        if navigation.committed:
            self.complete(navigation, False, OPERATION_CANCELED)
        elif navigation.http_status in NO_CONTENT or navigation.download:
            self.complete(navigation, False, CONNECTION_ABORTED)
        elif self.replaced(navigation):
            self.complete(navigation, False, OPERATION_CANCELED)
        elif self.stopped:
            self.complete(navigation, False, CONNECTION_ABORTED)
        else:
            self.aborted = navigation
            self.bridge.trace(f"navigation {navigation.number} given up: ended where it was, unless another begins")

    def replaced(self, navigation):
        """Another navigation of the top has begun, or is on its way, since this one."""
        if self.requested:
            return True
        if any(asked.navigation is not navigation for asked in self.asked):
            return True
        if any(moving is not navigation for moving in self.bridge.history.moving):
            return True
        if navigation.network_id is not None and self.latest_request not in (None, navigation.network_id):
            return True
        return any(other.number > navigation.number and not other.done for other in self.numbered.values())

    def replaced_by_next(self, network_id):
        """A navigation of the top has begun: the one given up before it was replaced."""
        if self.aborted is not None and self.aborted.network_id != network_id:
            self.complete(self.aborted, False, OPERATION_CANCELED)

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

    def cdp_Network_requestWillBeSent(self, params):
        if params.get("type") != "Document" or params.get("frameId") != self.bridge.main_frame:
            return
        network_id = params["requestId"]
        if "redirectResponse" not in params:
            self.latest_request = network_id
            self.replaced_by_next(network_id)
            self.claim(network_id, request_url(params))
        self.gestures.setdefault(network_id, bool(params.get("hasUserGesture")))
        paused = self.waiting.pop(network_id, None)
        if paused:
            self.request_paused(paused)

    def claim(self, network_id, url):
        """A new request of the main frame is the view's own if it goes where the oldest of the view's
        navigations on their way goes. (Page.navigate gives no gesture, and no identifier before its reply.)"""
        key = address_key(url)
        for asked in self.asked:
            if asked.key == key:
                self.asked.remove(asked)
                if asked.navigation:
                    asked.navigation.network_id = network_id
                else:
                    self.view_requests.add(network_id)
                return

    def request_paused(self, params):
        """A document request of the view's window, paused before it is sent."""
        if "responseStatusCode" in params or "responseErrorReason" in params:
            self.response_paused(params)
            return
        if params.get("frameId") != self.bridge.main_frame or params.get("resourceType") != "Document":
            # A frame's own navigation is the page's business, never the view's.
            self.bridge.cdp.send("Fetch.continueRequest", {"requestId": params["requestId"]})
            return
        network_id = params.get("networkId")
        if network_id and network_id not in self.gestures:
            self.waiting[network_id] = params
            return
        url = request_url(params)
        navigation = self.by_network_id(network_id)
        if navigation is not None and not navigation.done:
            # The next hop of a redirect: the same navigation, started by whoever started the first hop, and
            # announced once the view has allowed the hop before it.
            if navigation.in_flight and not navigation.allowed:
                navigation.next_hop = params
                return
            navigation.redirected = True
            navigation.url = url
            navigation.fetch_id = params["requestId"]
            navigation.allowed = navigation.in_flight = False
            self.bridge.tell_view("starting", navigation.number, url, int(navigation.user), 1)
            self.send_early(navigation, params)
            return
        navigation = self.bridge.history.claim(url)
        if navigation is not None:
            # A move back or forward the view has allowed: on its way.
            navigation.network_id = network_id
            self.bridge.cdp.send("Fetch.continueRequest", {"requestId": params["requestId"]})
            return
        user = network_id in self.view_requests or self.gestures.get(network_id, False)
        self.view_requests.discard(network_id)
        navigation = self.new(url, user)
        navigation.network_id = network_id
        navigation.fetch_id = params["requestId"]
        self.announce(navigation)
        self.send_early(navigation, params)

    def send_early(self, navigation, params):
        if not self.early or params["request"]["method"] != "GET":
            return
        self.bridge.cdp.send("Fetch.continueRequest", {"requestId": params["requestId"], "interceptResponse": True})
        navigation.fetch_id = None
        navigation.in_flight = True

    def next_hop_allowed(self, navigation):
        hop, navigation.next_hop = navigation.next_hop, None
        if hop:
            self.request_paused(hop)

    def response_paused(self, params):
        """The answer to a request sent before the view's: it goes on only once the view has allowed it."""
        navigation = self.by_network_id(params.get("networkId"))
        if navigation is None or navigation.allowed and not navigation.done:
            self.bridge.cdp.send("Fetch.continueRequest", {"requestId": params["requestId"]})
            what = "goes on"
        elif navigation.done:
            # Refused while it was on its way: its page never shows.
            self.bridge.fail_request(params["requestId"])
            what = "failed"
        else:
            navigation.fetch_id = params["requestId"]
            what = "held"
        if navigation is not None:
            navigation.http_status = params.get("responseStatusCode", navigation.http_status)
        self.bridge.trace(f"answer {params.get('responseStatusCode', params.get('responseErrorReason'))} to "
                          f"{request_url(params)[:120]}: {what}")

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

    def cdp_Network_loadingFailed(self, params):
        for navigation in list(self.numbered.values()):
            if navigation.network_id == params["requestId"] and not navigation.done:
                reason = ABORTED if params.get("canceled") else params.get("errorText", "")
                if reason == ABORTED:
                    self.given_up(navigation)
                else:
                    self.complete(navigation, False, web_error_status(reason))

    # What the main frame does next tells a navigation given up that was replaced from one that ended.

    def cdp_Page_frameRequestedNavigation(self, params):
        if params.get("frameId") == self.bridge.main_frame and params.get("disposition", "currentTab") == "currentTab":
            self.requested = True

    def cdp_Page_frameStartedNavigating(self, params):
        if params.get("frameId") != self.bridge.main_frame or params.get("navigationType") in SAME_DOCUMENT:
            return
        if params.get("navigationType") == "historyDifferentDocument" and self.page_moved(params.get("url", "")):
            return
        self.requested = self.stopped = False
        self.replaced_by_next(params.get("loaderId"))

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

    def cdp_Page_frameStartedLoading(self, params):
        if params.get("frameId") == self.bridge.main_frame:
            self.stopped = False

    def cdp_Page_frameStoppedLoading(self, params):
        if params.get("frameId") != self.bridge.main_frame:
            return
        self.stopped = True
        navigation = self.aborted
        if navigation is not None:
            self.complete(navigation, False, OPERATION_CANCELED if self.replaced(navigation) else CONNECTION_ABORTED)

    def cdp_Page_downloadWillBegin(self, params):
        # Chromium tells of a download after it has given up its navigation (downloads are denied: no file).
        if params.get("frameId") == self.bridge.main_frame and self.aborted is not None:
            self.complete(self.aborted, False, CONNECTION_ABORTED)

    def cdp_Page_frameNavigated(self, params):
        frame = params["frame"]
        if frame["id"] != self.bridge.main_frame or frame.get("parentId"):
            return
        url = frame["url"] + frame.get("urlFragment", "")
        # The window's own first page is nobody's.
        if url == FIRST_PAGE:
            return
        # The document is the navigation's whose loader it is; one without a request is known by its commit.
        error_page = url.startswith("chrome-error:")
        navigation = self.by_network_id(frame.get("loaderId"))
        if navigation is None and not error_page and self.resumed is not None and self.resumed.network_id is None:
            navigation = self.resumed
            navigation.network_id = frame.get("loaderId")
        # WebView2 raises NavigationStarting for every document the view shows, and shows none its host refused.
        if navigation is None or not navigation.allowed:
            owner = "" if navigation is None else f" (navigation {navigation.number}, never allowed)"
            self.bridge.trace(f"unannounced commit {url[:200]}{owner}")
        # Chromium's error page is nothing the view asked for.
        if error_page:
            return
        if navigation is not None and not navigation.done:
            navigation.committed = True
            if navigation.document:
                url = navigation.document
        self.bridge.tell_view("source", url)

    def cdp_Page_navigatedWithinDocument(self, params):
        if params.get("frameId") == self.bridge.main_frame:
            self.bridge.history.within_document(params["url"])

    def cdp_Network_responseReceived(self, params):
        navigation = self.by_network_id(params["requestId"])
        if navigation is not None:
            navigation.http_status = params["response"].get("status", 0)

    def cdp_Page_lifecycleEvent(self, params):
        if params.get("frameId") != self.bridge.main_frame or params.get("name") != "load":
            return
        navigation = self.by_network_id(params.get("loaderId"))
        if navigation is not None and navigation.committed and not navigation.done:
            # Chromium shows a 4xx answer as a page that loaded; WebView2 counts it as a failure, with no
            # network error to name.
            failed = 400 <= navigation.http_status < 500
            self.complete(navigation, not failed, 0)

"""The bridge on its own, without Chromium or the DLL: each row plays Chromium as a script of DevTools events
and replies (the orders seen or possible on a real browser, many of which a real run meets only now and then)
and the checkout as a view that allows every navigation. The oracle is what the view is told and which
commands Chromium is sent.

usage: bridge_test.py <work folder>"""

import base64
import json
import os
import re
import shutil
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "chromium"))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "wine"))
from checkout_rig import check_rows  # noqa: E402
import bridge  # noqa: E402
import history  # noqa: E402
import navigations  # noqa: E402
import keys  # noqa: E402
import menus  # noqa: E402
import wire  # noqa: E402
from web_error import CONNECTION_ABORTED, OPERATION_CANCELED  # noqa: E402

SESSION = "view-session"
MAIN = "MAINFRAME"
WINDOW = 7
LOADING_HTML = "<!doctype html><p>Loading"
LOADING = "data:text/html;charset=utf-8;base64," + base64.b64encode(LOADING_HTML.encode()).decode()
START = "https://checkout.stripe.com/c/pay/cs_test_1"
OTHER = "https://checkout.stripe.com/c/pay/elsewhere"
THANKS = "https://quillmoor.com/thanks"
TERMS = "https://checkout.stripe.com/c/pay/terms.pdf"
STEP2 = "https://checkout.stripe.com/c/pay/cs_test_1/step2"
BANK_BLOB = "blob:https://acs.bank.example/0b6c1f52-7d1e-4c1e-9a57-3c1d2f0e9b11"


class Chromium:
    """Takes the bridge's commands; a row's steps answer them and raise events."""

    def __init__(self):
        self.sent = []  # (method, params, reply)
        self.sessions = []  # (method, session) of each command sent
        self.to_sessions = []  # (method, params, session) of each command sent
        self.waiting = []  # [method, session, reply] of each command sent with a reply, until replied_to answers
        self.jobs = 0
        self.window_log = []  # what happened to Chromium's window: placed, and what PlayedScreen saw

    def send(self, method, params=None, session=None, reply=None):
        if method == "Browser.setWindowBounds":
            self.window_log.append("placed")
        self.sent.append((method, params or {}, reply))
        self.sessions.append((method, session))
        self.to_sessions.append((method, params or {}, session))
        if reply:
            self.waiting.append([method, session, reply])
        return len(self.sent)

    def reply_to_last(self, method, result):
        """Chromium answers the newest command `method` that waits for its reply."""
        for index in reversed(range(len(self.sent))):
            sent_method, params, reply = self.sent[index]
            if sent_method == method and reply:
                self.sent[index] = (method, params, None)
                self.waiting = [w for w in self.waiting if w[2] is not reply]
                reply(result, None)
                return
        raise AssertionError(f"no {method} waits for its reply")

    def reply_to_navigate(self, url, result):
        for method, params, reply in reversed(self.sent):
            if method == "Page.navigate" and params["url"] == url and reply:
                self.sent.remove((method, params, reply))
                reply(result, None)
                return
        raise AssertionError(f"no Page.navigate to {url} waits for its reply")


class View:
    """The checkout's side of the line: every navigation is allowed as soon as it is announced, unless the row
    answers for it (`checkout("decide", ...)` steps)."""

    def __init__(self, answers=True, leaves=()):
        self.told = []
        self.answers = []
        self.answering = answers
        self.leaves = leaves  # navigations (by number) the row answers for itself

    def sendall(self, data):
        for line in data.decode().splitlines():
            fields = wire.decode(line.encode())
            self.told.append(" ".join(fields))
            if fields[0] == "starting" and self.answering and int(fields[1]) not in self.leaves:
                self.answers.append(["decide", fields[1], "0"])


# Steps: each is called with (bridge, chromium).
def event(method, params, session=SESSION):
    def step(b, chromium):
        message = {"method": method, "params": params}
        if session:
            message["sessionId"] = session
        b.on_cdp_event(message)
    return step


def request(url, loader, gesture=False, redirect=False):
    fields = {"requestId": loader, "loaderId": loader, "frameId": MAIN, "type": "Document",
              "request": written(url), "hasUserGesture": gesture}
    if redirect:
        fields["redirectResponse"] = {"status": 302}
    return event("Network.requestWillBeSent", fields)


def written(url):
    """A request's address as Chromium writes it: the fragment apart."""
    address, hash_sign, fragment = url.partition("#")
    return {"url": address, **({"urlFragment": "#" + fragment} if hash_sign else {})}


def paused(url, loader, method="GET"):
    def step(b, chromium):
        chromium.jobs += 1
        event("Fetch.requestPaused", {"requestId": f"interception-job-{chromium.jobs}.0", "frameId": MAIN,
                                      "resourceType": "Document", "networkId": loader,
                                      "request": {**written(url), "method": method}}, session=None)(b, chromium)
    return step


def asked(url, loader, gesture=False, method="GET"):
    """A document request of the main frame, about to be sent and paused."""
    return [request(url, loader, gesture), paused(url, loader, method)]


def responded(url, loader):
    """The answer to a request sent on with its response intercepted, paused at the response stage."""
    return event("Fetch.requestPaused", {"requestId": f"response-{loader}", "frameId": MAIN, "resourceType": "Document",
                                         "networkId": loader, "request": {"url": url, "method": "GET"},
                                         "responseStatusCode": 200}, session=None)


def continued(request, **more):
    return ("Fetch.continueRequest", {"requestId": request, **more})


def aborted(request):
    return ("Fetch.failRequest", {"requestId": request, "errorReason": "Aborted"})


def commits(url, loader):
    return [event("Page.frameNavigated", {"frame": {"id": MAIN, "loaderId": loader, "url": url}}),
            event("Page.lifecycleEvent", {"frameId": MAIN, "loaderId": loader, "name": "commit"})]


def loads(loader):
    return [event("Page.lifecycleEvent", {"frameId": MAIN, "loaderId": loader, "name": "load"}),
            event("Page.loadEventFired", {})]


def answered(status, loader="L2"):
    return event("Network.responseReceived", {"requestId": loader, "loaderId": loader, "frameId": MAIN,
                                              "type": "Document", "response": {"status": status}})


def replied(url, loader, error=None, download=False):
    def step(b, chromium):
        result = {"frameId": MAIN, "loaderId": loader, "isDownload": download}
        if error:
            result["errorText"] = error
        chromium.reply_to_navigate(url, result)
    return step


def in_frame(method, frame=MAIN, **more):
    return event(method, {"frameId": frame, **more})


STOPS = in_frame("Page.frameStoppedLoading")
DOWNLOAD_BEGINS = in_frame("Page.downloadWillBegin", guid="G1", url=TERMS, suggestedFilename="terms.pdf")


def begins(url, loader):
    return in_frame("Page.frameStartedNavigating", url=url, loaderId=loader, navigationType="differentDocument")


def page_sends_top(url):
    return in_frame("Page.frameRequestedNavigation", reason="scriptInitiated", url=url, disposition="currentTab")


def within_document(url):
    """The main frame moved within its document: pushState, or a move back or forward to such an entry."""
    return in_frame("Page.navigatedWithinDocument", url=url, navigationType="historyApi")


def failed(loader):
    return event("Network.loadingFailed", {"requestId": loader, "type": "Document", "errorText": "net::ERR_ABORTED",
                                           "canceled": True})


def window(target, url="", opener=None, subtype=None):
    """Chromium announces a new window: a link a person opened in one carries its address, a script's
    window.open has an opener and no address yet; a page Chromium prerenders has a subtype."""
    info = {"targetId": target, "type": "page", "url": url}
    if opener:
        info["openerId"] = opener
    if subtype:
        info["subtype"] = subtype
    return event("Target.targetCreated", {"targetInfo": info}, session=None)


def window_asks(target, url):
    return event("Fetch.requestPaused", {"requestId": f"job-{target}", "frameId": target, "resourceType": "Document",
                                         "request": {"url": url}}, session=None)


def replied_to(method, result=None, session=SESSION, error=None):
    """Chromium answers the oldest command `method` sent to `session` that waits for its reply."""
    def step(b, chromium):
        for waiting in chromium.waiting:
            if waiting[:2] == [method, session]:
                chromium.waiting.remove(waiting)
                waiting[2](None if error else (result or {}), error)
                return
        raise AssertionError(f"no {method} in session {session} waits for its reply")
    return step


def frame_sends_top(url, session="F1"):
    """A cross-origin frame in `session` asks to send the top to `url` (a link of its own, clicked)."""
    return event("Page.frameRequestedNavigation", {"frameId": MAIN, "reason": "anchorClick", "url": url,
                                                   "disposition": "currentTab"}, session=session)


def frame_world(active):
    """Chromium names the frame's document and the bridge's world in it, and says whether the frame has
    the activation of a click."""
    return [replied_to("Page.getFrameTree", {"frameTree": {"frame": {"id": "BANKFRAME"}}}, "F1"),
            replied_to("Page.createIsolatedWorld", {"executionContextId": 11}, "F1"),
            replied_to("Runtime.evaluate", {"result": {"type": "boolean", "value": active}}, "F1")]


def page_moves(url, loader):
    """The page's own move back or forward (history.back()) to an entry at `url` begins."""
    return in_frame("Page.frameStartedNavigating", url=url, loaderId=loader, navigationType="historyDifferentDocument")


def history_replied(index, *urls):
    def step(b, chromium):
        for method, params, reply in reversed(chromium.sent):
            if method == "Page.getNavigationHistory" and reply:
                chromium.sent.remove((method, params, reply))
                reply({"currentIndex": index,
                       "entries": [{"id": number, "url": url} for number, url in enumerate(urls)]}, None)
                return
        raise AssertionError("no Page.getNavigationHistory waits for its reply")
    return step


def frame_attached(session, frame_session):
    """A cross-origin frame of the document in `session` attached in a session of its own."""
    return event("Target.attachedToTarget", {"sessionId": frame_session, "waitingForDebugger": False,
                                             "targetInfo": {"targetId": frame_session, "type": "iframe"}},
                 session=session)


def binding(name, payload, session=SESSION):
    return event("Runtime.bindingCalled", {"name": name, "executionContextId": 9, "payload": payload},
                 session=session)


# The bridge's world in the view's top document, where the focus is moved.
TOP_WORLD = event("Runtime.executionContextCreated",
                  {"context": {"id": 5, "name": keys.WORLD, "auxData": {"frameId": MAIN, "isDefault": False}}})


def focus_in_page(reason):
    return ("Runtime.evaluate", {"expression": f"quillmoorFocus({reason})", "contextId": 5})


NO_MENU = ("Page.addScriptToEvaluateOnNewDocument",
           {"source": menus.NO_MENU, "worldName": keys.WORLD, "runImmediately": True})


def view_attached(b, chromium):
    """The bridge has attached to the view's page and watches its session, as it does at start-up."""
    b.keys.watch(SESSION)


def attached_to_view(b, chromium):
    """The bridge has attached to the view's page, and set it up as it does at start-up."""
    b.attached({"sessionId": SESSION}, None)


def document_opened(frame, session=SESSION):
    """The page's document.open() in `frame`: a document opened anew in the same window."""
    return event("Page.documentOpened", {"frame": {"id": frame, "loaderId": "L9", "url": START}}, session=session)


def world_named(context, session):
    """Chromium answers the bridge's request for its world in a frame of `session` with the world's context."""
    def step(b, chromium):
        for index, (method, params, reply) in enumerate(chromium.sent):
            if method == "Page.createIsolatedWorld" and reply and chromium.sessions[index][1] == session:
                chromium.sent[index] = (method, params, None)
                reply({"executionContextId": context}, None)
                return
        raise AssertionError(f"no request for the bridge's world in session {session} waits for its reply")
    return step


def run_again(source, context, session):
    """A listener's script run again in a document opened anew."""
    return ("Runtime.evaluate", {"expression": "{\n" + source + "\n}", "contextId": context}, session)


class PlayedEscapes:
    """The X window's Escape presses and releases, as a row's steps play them: read when the bridge reads."""

    def __init__(self):
        self.queued = []

    def read(self):
        found, self.queued = self.queued, []
        return found


class PlayedScreen:
    """The X server as far as Chromium's window goes: what the bridge does to it is written into the row's
    window log."""

    def __init__(self, log):
        self.log = log

    def hide(self, window):
        self.log.append(f"hidden {window}")

    def show(self, window):
        self.log.append(f"shown {window}")

    def activate(self, window):
        self.log.append(f"keyboard to {window}")


X_WINDOW, HOST_X_WINDOW = 41, 40


def x_windows_known(b, chromium):
    """The bridge has found Chromium's X window over the checkout's, as it does when the view is made."""
    b.keys.screen, b.keys.window, b.keys.host = PlayedScreen(chromium.window_log), X_WINDOW, HOST_X_WINDOW


def escape_watched(b, chromium):
    """The bridge hears Escape on Chromium's X window."""
    b.keys.escape_watch = PlayedEscapes()


PRESS, RELEASE, ALT_PRESS = (True, False), (False, False), (True, True)


def x_window_hears(seconds, *escapes):
    """At `seconds`, the bridge reads Escape pressed or released (each (pressed, alt held)) on Chromium's X
    window."""
    def step(b, chromium):
        b.keys.clock = lambda: seconds
        b.keys.escape_watch.queued += escapes
        b.keys.x_readable()
    return step


def page_hears(seconds, payload, session=SESSION):
    """At `seconds`, the page's key listener reports `kind key depth`."""
    def step(b, chromium):
        b.keys.clock = lambda: seconds
        binding(keys.KEY_BINDING, payload, session)(b, chromium)
    return step


def time_passes(seconds):
    def step(b, chromium):
        b.keys.wake(seconds)
    return step


def no_menu_in(session):
    return (*NO_MENU, session)


def no_menu_named(identifier, session):
    """Chromium answers the listener's script in `session` with its identifier."""
    def step(b, chromium):
        for index, (method, params, reply) in enumerate(chromium.sent):
            if (method, params) == NO_MENU and reply and chromium.sessions[index][1] == session:
                chromium.sent[index] = (method, params, None)
                reply({"identifier": identifier}, None)
                return
        raise AssertionError(f"no menu listener in session {session} waits for its reply")
    return step


def menu_listener_removed(identifier, session):
    return ("Page.removeScriptToEvaluateOnNewDocument", {"identifier": identifier}, session)


def override(width, height, factor=0.7):
    return ("Emulation.setDeviceMetricsOverride",
            {"width": width, "height": height, "deviceScaleFactor": factor, "scale": factor, "mobile": False})


def checkout(*fields, parses=True):
    """The view's message. Its Navigate waits for Chromium's parser's verdict on the address, which the step
    gives: `parses`."""
    def step(b, chromium):
        b.on_view_line(list(fields))
        if fields[0] == "navigate":
            chromium.reply_to_last("Page.createIsolatedWorld", {"executionContextId": 99})
            chromium.reply_to_last("Runtime.evaluate", {"result": {"type": "boolean", "value": parses}})
    return step


SHOWS_LOADING_PAGE = checkout("document", LOADING_HTML)
NAVIGATES = checkout("navigate", START)
# Chromium's app window commits its own first page, an empty data: document.
FIRST_PAGE = [*commits(navigations.FIRST_PAGE, "L0"), *loads("L0")]
LOADING_PAGE = [request(LOADING, "L1"), *commits(LOADING, "L1"), *loads("L1"), replied(LOADING, "L1")]
START_PAGE = [replied(START, "L2"), *commits(START, "L2"), *loads("L2")]

LOADING_SHOWN = [f"starting 1 {LOADING} 1 0", "source about:blank", "completed 1 1 0"]
START_SHOWN = [f"starting 2 {START} 1 0", f"source {START}", "completed 2 1 0"]

ROWS = [
    dict(name="in order: the window's first page, the loading page, the start address",
         steps=[*FIRST_PAGE, SHOWS_LOADING_PAGE, *LOADING_PAGE, NAVIGATES, *asked(START, "L2"), *START_PAGE],
         told=LOADING_SHOWN + START_SHOWN),
    # The window's first page is Chromium's, not the loading page: neither its commit nor its load is the
    # loading page's.
    dict(name="the window's first page commits and loads after the loading page was asked for",
         steps=[SHOWS_LOADING_PAGE, *FIRST_PAGE, *LOADING_PAGE, NAVIGATES, *asked(START, "L2"), *START_PAGE],
         told=LOADING_SHOWN + START_SHOWN),
    dict(name="the window's first page commits between the loading page's request and its commit",
         steps=[SHOWS_LOADING_PAGE, request(LOADING, "L1"), *FIRST_PAGE, *LOADING_PAGE[1:], NAVIGATES,
                *asked(START, "L2"), *START_PAGE],
         told=LOADING_SHOWN + START_SHOWN),
    # The start address replaces the loading page before it committed; the reply to the loading page's own
    # navigation says so before the start address's request pauses.
    dict(name="the loading page's aborted reply comes before the start address's request",
         steps=[SHOWS_LOADING_PAGE, request(LOADING, "L1"), NAVIGATES, replied(LOADING, "L1", "net::ERR_ABORTED"),
                failed("L1"), *asked(START, "L2"), *START_PAGE],
         told=[f"starting 1 {LOADING} 1 0", f"completed 1 0 {OPERATION_CANCELED}"] + START_SHOWN),
    dict(name="the loading page's aborted reply comes between the start address's request and its pause",
         steps=[SHOWS_LOADING_PAGE, request(LOADING, "L1"), NAVIGATES, request(START, "L2"),
                replied(LOADING, "L1", "net::ERR_ABORTED"), paused(START, "L2"), failed("L1"), *START_PAGE],
         told=[f"starting 1 {LOADING} 1 0", f"completed 1 0 {OPERATION_CANCELED}"] + START_SHOWN),
    # The reply to the loading page is not the start address's, whichever is current by then.
    dict(name="the loading page's aborted reply comes after the start address's request paused",
         steps=[SHOWS_LOADING_PAGE, request(LOADING, "L1"), NAVIGATES, *asked(START, "L2"),
                replied(LOADING, "L1", "net::ERR_ABORTED"), failed("L1"), *START_PAGE],
         told=[f"starting 1 {LOADING} 1 0", f"starting 2 {START} 1 0", f"completed 1 0 {OPERATION_CANCELED}",
               f"source {START}", "completed 2 1 0"]),
    # A page's own navigation never takes the view's flag, though the view's request is on its way.
    dict(name="the page's own navigation pauses while the view's is on its way",
         steps=[SHOWS_LOADING_PAGE, *LOADING_PAGE, NAVIGATES, *asked(OTHER, "L3"), *asked(START, "L2")],
         told=LOADING_SHOWN + [f"starting 2 {OTHER} 0 0", f"starting 3 {START} 1 0"]),
    dict(name="the view's navigation refused before any request: the next one is the page's own",
         steps=[SHOWS_LOADING_PAGE, *LOADING_PAGE, NAVIGATES, replied(START, "", "net::ERR_BLOCKED_BY_CLIENT"),
                *asked(START, "L3")],
         told=LOADING_SHOWN + [f"starting 2 {START} 0 0"]),
    dict(name="a page's own navigation with a gesture is the user's",
         steps=[SHOWS_LOADING_PAGE, *LOADING_PAGE, *asked(OTHER, "L3", gesture=True)],
         told=LOADING_SHOWN + [f"starting 2 {OTHER} 1 0"]),
    # An address Chromium's parser refuses: Navigate answers E_INVALIDARG, and nothing is asked of Chromium.
    dict(name="the view's address Chromium cannot parse: the view is told so and nothing navigates",
         steps=[SHOWS_LOADING_PAGE, *LOADING_PAGE, checkout("navigate", "https://xn--a\u00e9.stripe.com/", parses=False)],
         told=LOADING_SHOWN, verdicts=["invalid"], sent_count={"Page.navigate": 0},
         sent=[("Runtime.evaluate", {"expression": 'URL.canParse("https://xn--a\\u00e9.stripe.com/")', "contextId": 99,
                                     "returnByValue": True})]),
    # Chromium names the address as it canonicalised it.
    dict(name="the view's address as Chromium writes it",
         steps=[SHOWS_LOADING_PAGE, *LOADING_PAGE, checkout("navigate", "https://Checkout.Stripe.com:443"),
                *asked("https://checkout.stripe.com/", "L2")],
         told=LOADING_SHOWN + ["starting 2 https://checkout.stripe.com/ 1 0"]),
    # The provider's checkout addresses carry a fragment, which Chromium's request names apart.
    dict(name="the view's address with a fragment",
         steps=[SHOWS_LOADING_PAGE, *LOADING_PAGE, checkout("navigate", START + "#fid1"), *asked(OTHER, "L3"),
                *asked(START + "#fid1", "L2")],
         told=LOADING_SHOWN + [f"starting 2 {OTHER} 0 0", f"starting 3 {START}#fid1 1 0"]),
    dict(name="a server redirect of the view's navigation keeps its user",
         steps=[SHOWS_LOADING_PAGE, *LOADING_PAGE, NAVIGATES, *asked(START, "L2"),
                request(THANKS, "L2", redirect=True), paused(THANKS, "L2"), replied(START, "L2"),
                *commits(THANKS, "L2"), *loads("L2")],
         told=LOADING_SHOWN + [f"starting 2 {START} 1 0", f"starting 2 {THANKS} 1 1", f"source {THANKS}",
                               "completed 2 1 0"]),
    # A navigation without a request (held from the page's navigate event, then started again from the
    # page) is known by its commit.
    dict(name="a page's own about:blank, allowed, commits and loads as the view's navigation",
         steps=[SHOWS_LOADING_PAGE, *LOADING_PAGE,
                event("Runtime.bindingCalled", {"name": navigations.BINDING, "executionContextId": 7,
                                                "payload": '{"url": "about:blank", "user": false, "replace": false}'}),
                *commits("about:blank", "L4"), *loads("L4")],
         told=LOADING_SHOWN + ["starting 2 about:blank 0 0", "source about:blank", "completed 2 1 0"]),
    dict(name="a 404 answer completes the view's navigation as a failure",
         steps=[SHOWS_LOADING_PAGE, *LOADING_PAGE, NAVIGATES, *asked(START, "L2"), answered(404), *START_PAGE],
         told=LOADING_SHOWN + [f"starting 2 {START} 1 0", f"source {START}", "completed 2 0 0"]),
    # WebView2 names only 4xx answers as failures.
    dict(name="a 503 answer completes the view's navigation successfully",
         steps=[SHOWS_LOADING_PAGE, *LOADING_PAGE, NAVIGATES, *asked(START, "L2"), answered(503), *START_PAGE],
         told=LOADING_SHOWN + START_SHOWN),
    # Chromium gives up a navigation (net::ERR_ABORTED) that ends where it was, the page before still shown:
    # WebView2 completes it with CONNECTION_ABORTED. One another navigation replaced, or the view refused, is
    # OPERATION_CANCELED. The events in the orders a real Chromium sends them.
    *[dict(name=f"given up: {what}: status {status}", answers=answers,
           steps=[*asked(TERMS, "L3", gesture=True), *then],
           told=[f"starting 1 {TERMS} 1 0", f"completed 1 0 {status}", *after])
      for what, then, status, after, answers in [
          ("a download, told after the frame stopped loading",
           [answered(200, "L3"), failed("L3"), STOPS, DOWNLOAD_BEGINS], CONNECTION_ABORTED, [], True),
          ("a download, told before the frame stopped loading",
           [answered(200, "L3"), failed("L3"), DOWNLOAD_BEGINS, STOPS], CONNECTION_ABORTED, [], True),
          ("a 204 answer", [answered(204, "L3"), failed("L3"), STOPS], CONNECTION_ABORTED, [], True),
          ("a 205 answer", [answered(205, "L3"), failed("L3")], CONNECTION_ABORTED, [], True),
          ("the page's window.stop()", [failed("L3"), STOPS], CONNECTION_ABORTED, [], True),
          ("the frame stopped loading before the failure was told", [STOPS, failed("L3")], CONNECTION_ABORTED, [],
           True),
          # The page sends the top elsewhere: Chromium names that first, then gives the navigation up, and
          # stops and starts the frame.
          ("replaced by the page's own navigation",
           [page_sends_top(OTHER), failed("L3"), STOPS, begins(OTHER, "L4"), *asked(OTHER, "L4")],
           OPERATION_CANCELED, [f"starting 2 {OTHER} 0 0"], True),
          # The view's own (or any the browser starts): given up, then the next begins, without a stop between.
          ("replaced by the view's navigation", [NAVIGATES, failed("L3"), begins(START, "L4"), *asked(START, "L4")],
           OPERATION_CANCELED, [f"starting 2 {START} 1 0"], True),
          ("replaced by a navigation nobody announced", [failed("L3"), begins(OTHER, "L4")], OPERATION_CANCELED, [],
           True),
          # A frame of the page stopping says nothing of the top.
          ("a frame stopped loading, then the next navigation began",
           [failed("L3"), in_frame("Page.frameStoppedLoading", "CHILD"), begins(OTHER, "L4")],
           OPERATION_CANCELED, [], True),
          ("refused by the view, whatever Chromium says next",
           [checkout("decide", "1", "1"), failed("L3"), STOPS, DOWNLOAD_BEGINS], OPERATION_CANCELED, [], False)]],
    dict(name="the view's own navigation to a download: status 9 from the reply, the page before stays",
         steps=[checkout("navigate", TERMS), *asked(TERMS, "L3"), replied(TERMS, "L3", download=True), failed("L3")],
         told=[f"starting 1 {TERMS} 1 0", f"completed 1 0 {CONNECTION_ABORTED}"]),
    # A window the view never heard of (opened by a person's middle-click) takes no answer meant for another.
    dict(name="a pop-up left unhandled, then one handled, each by its own number",
         steps=[window("T1", "https://hooks.stripe.com/help"), window_asks("T1", "https://hooks.stripe.com/help"),
                event("Page.windowOpen", {"url": "https://evil.example/steal"}), window("T2", opener="VIEW"),
                window_asks("T2", "https://evil.example/steal"), checkout("popup", "2", "1"),
                checkout("popup", "1", "0")],
         told=["newwindow 1 https://hooks.stripe.com/help", "newwindow 2 https://evil.example/steal"],
         sent=[("Target.closeTarget", {"targetId": "T2"}),
               ("Fetch.failRequest", {"requestId": "job-T2", "errorReason": "Aborted"}),
               ("Fetch.continueRequest", {"requestId": "job-T1"})],
         not_sent=[("Target.closeTarget", {"targetId": "T1"})]),
    dict(name="a cross-origin frame's window.open is announced from the frame's session",
         steps=[event("Target.attachedToTarget",
                      {"sessionId": "FRAME", "targetInfo": {"targetId": "F1", "type": "iframe"}}),
                event("Page.windowOpen", {"url": "https://hooks.stripe.com/help"}, session="FRAME"),
                window("T3", opener="VIEW"), window_asks("T3", "https://hooks.stripe.com/help"),
                checkout("popup", "1", "1")],
         told=["newwindow 1 https://hooks.stripe.com/help"], sent=[("Target.closeTarget", {"targetId": "T3"})]),
    # A frame the bridge does not watch (inside another cross-origin frame) opens a window unseen: its first
    # request names it, and waits.
    dict(name="a window opened by an unwatched frame is announced by its first request",
         steps=[window("T4", opener="VIEW"), window_asks("T4", "https://evil.example/steal"),
                checkout("popup", "1", "1")],
         told=["newwindow 1 https://evil.example/steal"], sent=[("Target.closeTarget", {"targetId": "T4"})],
         not_sent=[("Fetch.continueRequest", {"requestId": "job-T4"})]),
    dict(name="a page Chromium prerenders is no pop-up: its request goes on unasked",
         steps=[window("P1", "https://hooks.stripe.com/help", subtype="prerender"),
                window_asks("P1", "https://hooks.stripe.com/help")],
         told=[], sent=[("Fetch.continueRequest", {"requestId": "job-P1"})]),
    # A window.open Chromium opened no window for (a window it refused) leaves its windowOpen behind: the
    # next window is still announced with its own first address.
    dict(name="a window.open that opened no window, then a pop-up announced with its own address",
         steps=[event("Page.windowOpen", {"url": "https://evil.example/steal"}),
                event("Page.windowOpen", {"url": "https://hooks.stripe.com/help"}), window("T5", opener="VIEW"),
                window_asks("T5", "https://hooks.stripe.com/help"), checkout("popup", "1", "1")],
         told=["newwindow 1 https://hooks.stripe.com/help"], sent=[("Target.closeTarget", {"targetId": "T5"})]),
    # A window opened on about:blank asks the network for nothing: the windowOpen before it names it.
    dict(name="a window.open on about:blank is announced when the window comes",
         steps=[event("Page.windowOpen", {"url": "https://evil.example/steal"}), window("T6", opener="VIEW"),
                window_asks("T6", "https://evil.example/steal"), event("Page.windowOpen", {"url": "about:blank"}),
                window("T7", opener="VIEW"), checkout("popup", "2", "1")],
         told=["newwindow 1 https://evil.example/steal", "newwindow 2 about:blank"],
         sent=[("Target.closeTarget", {"targetId": "T7"})], not_sent=[("Target.closeTarget", {"targetId": "T6"})]),
    # Alt+Left on the first page: the move back to the loading page is put to the view, as not the user's,
    # and made only once allowed.
    dict(name="a move back the customer asks for is put to the view, then made",
         steps=[*FIRST_PAGE, SHOWS_LOADING_PAGE, *LOADING_PAGE, NAVIGATES, *asked(START, "L2"), *START_PAGE,
                event("Runtime.bindingCalled", {"name": "quillmoorHistory", "executionContextId": 9, "payload": "-1"}),
                history_replied(2, navigations.FIRST_PAGE, LOADING, START), *commits(LOADING, "L5"), *loads("L5")],
         told=LOADING_SHOWN + START_SHOWN + [f"starting 3 {LOADING} 0 0", f"source {LOADING}", "completed 3 1 0"],
         sent=[("Page.navigateToHistoryEntry", {"entryId": 1})]),
    # The page pushed an entry (pushState) on the provider's page; Alt+Left goes back to the entry before, in the
    # same document. WebView2 raises no NavigationStarting for it, and a later request of the page for that
    # address is put to the view like any other. The page's listener tells an entry of its own document...
    dict(name="a move back to an entry of the same document is made unasked; a later request there is asked",
         steps=[*FIRST_PAGE, SHOWS_LOADING_PAGE, *LOADING_PAGE, NAVIGATES, *asked(START, "L2"), *START_PAGE,
                within_document(STEP2), binding("quillmoorHistory", f"-1 {START}"),
                history_replied(3, navigations.FIRST_PAGE, LOADING, START, STEP2), within_document(START),
                *asked(START, "L6")],
         told=LOADING_SHOWN + START_SHOWN + [f"starting 3 {START} 0 0"],
         sent=[("Page.navigateToHistoryEntry", {"entryId": 2})]),
    # ...and one it could not tell is put to the view, then ends where Chromium moved within the document.
    dict(name="an allowed move that stays in the document completes; a later request there is asked",
         steps=[*FIRST_PAGE, SHOWS_LOADING_PAGE, *LOADING_PAGE, NAVIGATES, *asked(START, "L2"), *START_PAGE,
                within_document(STEP2), binding("quillmoorHistory", "-1"),
                history_replied(3, navigations.FIRST_PAGE, LOADING, START, STEP2), within_document(START),
                *asked(START, "L6")],
         told=LOADING_SHOWN + START_SHOWN + [f"starting 3 {START} 0 0", "completed 3 1 0", f"starting 4 {START} 0 0"],
         sent=[("Page.navigateToHistoryEntry", {"entryId": 2})]),
    # Navigations without a request that the top's navigate event never sees: stopped as Chromium begins them,
    # put to the view, and started again from where they came from once allowed. A cross-origin frame's link
    # to a blob: page of its own, told in the frame's session...
    *[dict(name=f"a cross-origin frame sends the top to a blob: of its own: stopped, put to the view, {what}",
           leaves=leaves,
           steps=[*FIRST_PAGE, SHOWS_LOADING_PAGE, *LOADING_PAGE, NAVIGATES, *asked(START, "L2"), *START_PAGE,
                  frame_attached(SESSION, "F1"), frame_sends_top(BANK_BLOB), *frame_world(active), *then],
           told=LOADING_SHOWN + START_SHOWN + [f"starting 3 {BANK_BLOB} {int(active)} 0", *after],
           sent_to=[("Page.stopLoading", {}, SESSION)], **checks)
      for what, leaves, active, then, after, checks in [
          # The frame starts it again, told again in its session: that one goes on, and commits as the view's.
          ("allowed, started again from the frame", (), True,
           [frame_sends_top(BANK_BLOB), begins(BANK_BLOB, "L7"), *commits(BANK_BLOB, "L7"), *loads("L7")],
           [f"source {BANK_BLOB}", "completed 3 1 0"],
           dict(sent=[("Runtime.evaluate", {"expression": f"top.location.href = {json.dumps(BANK_BLOB)}",
                                            "contextId": 11, "userGesture": True})],
                sent_count={"Page.stopLoading": 1})),
          # Two evaluations: Navigate's verdict on the start address and the frame's activation; never a third
          # that would send the top there again.
          ("refused, never started again", (3,), False, [checkout("decide", "3", "1")],
           [f"completed 3 0 {OPERATION_CANCELED}"], dict(sent_count={"Page.stopLoading": 1, "Runtime.evaluate": 2}))]],
    # A link of such a frame is held where it was clicked, before Chromium hears of it; allowed, the bridge's
    # world in the frame (the binding's context) sends the top there.
    dict(name="a cross-origin frame's link to a blob: of its own, held in the frame: put to the view, then followed",
         steps=[frame_attached(SESSION, "F1"),
                binding(navigations.FRAME_BINDING, json.dumps({"url": BANK_BLOB, "user": True}), session="F1"),
                frame_sends_top(BANK_BLOB), *commits(BANK_BLOB, "L7"), *loads("L7")],
         told=[f"starting 1 {BANK_BLOB} 1 0", f"source {BANK_BLOB}", "completed 1 1 0"],
         sent=[("Runtime.evaluate", {"expression": f"top.location.href = {json.dumps(BANK_BLOB)}", "contextId": 9,
                                     "userGesture": True})], sent_count={"Page.stopLoading": 0}),
    # The page's own history.back() to the loading page is told by the page's binding before it begins...
    dict(name="the page's own move back, told before it begins: put to the view as not the user's, made once allowed",
         steps=[*FIRST_PAGE, SHOWS_LOADING_PAGE, *LOADING_PAGE, NAVIGATES, *asked(START, "L2"), *START_PAGE,
                binding(history.PAGE_BINDING, "-1"), history_replied(2, navigations.FIRST_PAGE, LOADING, START),
                page_moves(LOADING, "L5"), *commits(LOADING, "L5"), *loads("L5")],
         told=LOADING_SHOWN + START_SHOWN + [f"starting 3 {LOADING} 0 0", f"source {LOADING}", "completed 3 1 0"],
         sent=[("Page.navigateToHistoryEntry", {"entryId": 1})], sent_count={"Page.stopLoading": 0}),
    # ...and, should a move get past it, as it begins.
    *[dict(name=f"the page's own move back to the loading page: stopped, put to the view, {what}", leaves=leaves,
           steps=[*FIRST_PAGE, SHOWS_LOADING_PAGE, *LOADING_PAGE, NAVIGATES, *asked(START, "L2"), *START_PAGE,
                  page_moves(LOADING, "L5"), replied_to("Page.stopLoading"),
                  history_replied(2, navigations.FIRST_PAGE, LOADING, START), *then],
           told=LOADING_SHOWN + START_SHOWN + [f"starting 3 {LOADING} 0 0", *after], sent_count={"Page.stopLoading": 1},
           **checks)
      for what, leaves, then, after, checks in [
          # The bridge's own move begins as the page's did: it goes on.
          ("allowed, made by its entry", (), [page_moves(LOADING, "L6"), *commits(LOADING, "L6"), *loads("L6")],
           [f"source {LOADING}", "completed 3 1 0"], dict(sent=[("Page.navigateToHistoryEntry", {"entryId": 1})])),
          ("refused, never made", (3,), [checkout("decide", "3", "1")], [f"completed 3 0 {OPERATION_CANCELED}"],
           dict(not_sent=[("Page.navigateToHistoryEntry", {"entryId": 1})]))]],
    # Chromium may be committing the move already when the stop comes: the stop fails, the view is asked
    # nothing, and the commit is traced.
    dict(name="the page's own move back that Chromium commits before the stop: traced, not put to the view",
         steps=[*FIRST_PAGE, SHOWS_LOADING_PAGE, *LOADING_PAGE, NAVIGATES, *asked(START, "L2"), *START_PAGE,
                page_moves(LOADING, "L5"),
                replied_to("Page.stopLoading", error={"code": -32000, "message": "Not attached to an active page"}),
                *commits(LOADING, "L5"), *loads("L5")],
         told=LOADING_SHOWN + START_SHOWN + [f"source {LOADING}"], sent_count={"Page.getNavigationHistory": 0},
         traced=[r"unannounced commit data:text/html;charset=utf-8;base64,\S+"]),
    # Every document the view shows has a navigation the view allowed: one nobody announced, and one the view
    # refused, are traced when they commit.
    dict(name="a commit nobody announced is traced",
         steps=[*FIRST_PAGE, SHOWS_LOADING_PAGE, *LOADING_PAGE, *commits(BANK_BLOB, "L9"), *loads("L9")],
         told=LOADING_SHOWN + [f"source {BANK_BLOB}"], traced=[rf"unannounced commit {re.escape(BANK_BLOB)}"]),
    dict(name="a commit of a navigation the view refused is traced", answers=False,
         steps=[*asked(OTHER, "L3"), checkout("decide", "1", "1"), *commits(OTHER, "L3")],
         told=[f"starting 1 {OTHER} 0 0", f"completed 1 0 {OPERATION_CANCELED}", f"source {OTHER}"],
         traced=[rf"unannounced commit {re.escape(OTHER)} \(navigation 1, never allowed\)"]),
    # Windows timing: a GET goes out as soon as it is announced, as WebView2 may send it while its host decides;
    # its answer waits until the view allows it, so a refused page never commits.
    *[dict(name=f"Windows timing: a GET goes out at once; refused {when}, its answer is failed",
           early=True, answers=False, steps=[NAVIGATES, *asked(START, "L2"), *order],
           told=[f"starting 1 {START} 1 0", f"completed 1 0 {OPERATION_CANCELED}"],
           sent=[continued("interception-job-1.0", interceptResponse=True), aborted("response-L2")],
           not_sent=[continued("response-L2")])
      for when, order in [("once its answer came", [responded(START, "L2"), checkout("decide", "1", "1")]),
                          ("before its answer came", [checkout("decide", "1", "1"), responded(START, "L2")])]],
    dict(name="Windows timing: answered before the view allows it, the answer goes on once allowed",
         early=True, answers=False,
         steps=[NAVIGATES, *asked(START, "L2"), responded(START, "L2"), checkout("decide", "1", "0"),
                *commits(START, "L2"), *loads("L2")],
         told=[f"starting 1 {START} 1 0", f"source {START}", "completed 1 1 0"],
         sent=[continued("interception-job-1.0", interceptResponse=True), continued("response-L2")]),
    dict(name="Windows timing: allowed first, its answer goes on as it comes", early=True,
         steps=[NAVIGATES, *asked(START, "L2"), responded(START, "L2"), *commits(START, "L2"), *loads("L2")],
         told=[f"starting 1 {START} 1 0", f"source {START}", "completed 1 1 0"],
         sent=[continued("interception-job-1.0", interceptResponse=True), continued("response-L2")]),
    # Only GETs: a form's POST waits for the view as it does by default.
    dict(name="Windows timing: a POST waits for the view's answer", early=True, answers=False,
         steps=[*asked(START, "L2", method="POST"), checkout("decide", "1", "0")],
         told=[f"starting 1 {START} 0 0"], sent=[continued("interception-job-1.0")],
         not_sent=[continued("interception-job-1.0", interceptResponse=True)]),
    # A redirect followed before the view answered about the first hop: the next hop is put to it only after,
    # or failed with the first.
    *[dict(name=f"Windows timing: a redirect's next hop paused before the first hop was {answer}: {outcome}",
           early=True, answers=False,
           steps=[NAVIGATES, *asked(START, "L2"), request(THANKS, "L2", redirect=True), paused(THANKS, "L2"),
                  checkout("decide", "1", cancel)],
           told=[f"starting 1 {START} 1 0", then], sent=[command])
      for answer, cancel, outcome, then, command in [
          ("allowed", "0", "announced then, and sent", f"starting 1 {THANKS} 1 1",
           continued("interception-job-2.0", interceptResponse=True)),
          ("refused", "1", "its request failed", f"completed 1 0 {OPERATION_CANCELED}",
           aborted("interception-job-2.0"))]],
    dict(name="the view's zoom lays the page out over the view's size and scales what it draws",
         steps=[checkout("zoom", "0.7"), checkout("bounds", "680", "169", "560", "716")],
         told=[], sent=[override(800, 1023)]),
    # WebView2 draws at the host window's DPI scale times the zoom: at 144 DPI (1.5) and 0.7 a view 560 pixels
    # wide lays the page out 533 CSS pixels wide, whichever the DLL tells first.
    *[dict(name=f"the host window's DPI scale, told {when}, multiplies the zoom", steps=steps, told=[],
           sent=[override(533, 682, 0.7 * 1.5)])
      for when, steps in [
          ("before the bounds", [checkout("scale", "1.5"), checkout("zoom", "0.7"),
                                 checkout("bounds", "680", "169", "560", "716")]),
          ("after the bounds", [checkout("zoom", "0.7"), checkout("bounds", "680", "169", "560", "716"),
                                checkout("scale", "1.5")])]],
    dict(name="a zoom changed at a DPI scale of 1.5 keeps the scale",
         steps=[checkout("scale", "1.5"), checkout("zoom", "0.7"), checkout("bounds", "680", "169", "560", "716"),
                checkout("zoom", "1")],
         told=[], sent=[override(533, 682, 0.7 * 1.5), override(373, 477, 1.5)]),
    # Dragging the window sends many moves: each moves Chromium's window, none lays the page out again.
    dict(name="a move alone moves the window and keeps the layout; a new size lays the page out again",
         steps=[checkout("zoom", "0.7"), checkout("bounds", "680", "169", "560", "716"),
                checkout("bounds", "200", "100", "560", "716"), checkout("bounds", "200", "100", "700", "716")],
         told=[],
         sent=[override(800, 1023),
               ("Browser.setWindowBounds",
                {"windowId": WINDOW, "bounds": {"left": 200, "top": 100, "width": 560, "height": 716}}),
               override(1000, 1023)],
         sent_count={"Emulation.setDeviceMetricsOverride": 2, "Browser.setWindowBounds": 3}),
    # IsVisible and the host window's state (`host`, told when the view is made and whenever it changes): a view
    # made in a hidden window is off the screen at once, and shows only when told visible once the window has
    # shown, at the bounds last given, as WebView2 needs it (a view made hidden can stay blank after the show).
    *[dict(name=f"a view made in a hidden window, {story}", window=window, told=[],
           steps=[x_windows_known, checkout("host", "0"), *told, checkout("bounds", "680", "169", "560", "716"),
                  *then])
      for story, told, then, window in [
          ("told not visible, then the window shown and the view told visible: withdrawn at once, shown at its bounds",
           [checkout("visible", "0")], [checkout("host", "1"), checkout("visible", "1")],
           [f"hidden {X_WINDOW}", "placed", f"shown {X_WINDOW}", "placed"]),
          ("told visible before the window showed: stays off the screen",
           [checkout("visible", "0")], [checkout("visible", "1"), checkout("host", "1")],
           [f"hidden {X_WINDOW}", "placed"]),
          ("never told anything, the window shown: stays off the screen", [], [checkout("host", "1")],
           [f"hidden {X_WINDOW}", "placed"]),
          ("the window shown and the view told visible, though never told it was not: shown", [],
           [checkout("host", "1"), checkout("visible", "1")],
           [f"hidden {X_WINDOW}", "placed", f"shown {X_WINDOW}", "placed"])]],
    dict(name="a view made in a shown window stays on the screen; told not visible and visible again, it goes and "
              "comes back with the keyboard it had",
         steps=[x_windows_known, checkout("host", "1"), checkout("bounds", "680", "169", "560", "716"),
                checkout("focus", "0"), checkout("visible", "0"), checkout("visible", "1")],
         told=[], window=["placed", f"keyboard to {X_WINDOW}", f"hidden {X_WINDOW}", f"shown {X_WINDOW}", "placed",
                          f"keyboard to {X_WINDOW}"]),
    dict(name="the host window hidden under a shown view: off the screen until told visible after it shows again",
         steps=[x_windows_known, checkout("host", "1"), checkout("host", "0"), checkout("host", "1"),
                checkout("visible", "1")],
         told=[], window=[f"hidden {X_WINDOW}", f"shown {X_WINDOW}"]),
    # Keys and focus: what the view is told of them is `key` and `movefocus`.
    dict(name="a key pressed in a cross-origin frame inside a cross-origin frame reaches the view",
         steps=[frame_attached(SESSION, "F1"), frame_attached("F1", "F2"), binding(keys.KEY_BINDING, "0 27 2", "F2")],
         told=["key 0 27"], sent_in=[("Target.setAutoAttach", "F1"), ("Target.setAutoAttach", "F2"),
                                      ("Page.addScriptToEvaluateOnNewDocument", "F2")],
         traced=[r"key 0 27 heard in session F2 at depth 2"]),
    # Escape is heard on Chromium's X window too, where the page cannot keep it (full screen, a script loop):
    # each press and release is told once, from the page's report when it comes within the grace.
    dict(name="Escape heard on the X window, then by the page within the grace: told once, in the page's order",
         steps=[escape_watched, x_window_hears(0.0, PRESS), time_passes(0.5), page_hears(0.6, "0 112 0"),
                page_hears(0.7, "0 27 1"), time_passes(50.0)],
         told=["key 0 112", "key 0 27"]),
    dict(name="Escape the page never hears: told from the X window once the grace is over",
         steps=[escape_watched, x_window_hears(0.0, PRESS), time_passes(0.5), page_hears(0.6, "0 112 0"),
                time_passes(keys.ESCAPE_GRACE_S), x_window_hears(1.5, RELEASE), time_passes(1.5 + keys.ESCAPE_GRACE_S)],
         told=["key 0 112", "key 0 27", "key 1 27"]),
    dict(name="Escape the page reports after the X window's stood in is the same press: told once",
         steps=[escape_watched, x_window_hears(0.0, PRESS), time_passes(keys.ESCAPE_GRACE_S),
                page_hears(3.0, "0 27 0"), time_passes(50.0)],
         told=["key 0 27"]),
    dict(name="Escape the page reports before the X window's is read: told once, at once",
         steps=[escape_watched, page_hears(0.0, "0 27 0"), x_window_hears(0.1, PRESS), time_passes(50.0)],
         told=["key 0 27"]),
    dict(name="Alt+Escape and its release: each kind told once",
         steps=[escape_watched, x_window_hears(0.0, ALT_PRESS), page_hears(0.1, "2 27 0"), x_window_hears(0.2, RELEASE),
                page_hears(0.3, "1 27 0"), time_passes(50.0)],
         told=["key 2 27", "key 1 27"]),
    # document.open() erases the document's listeners, the bridge's too: its keys, menu guard and history watch
    # run again in the bridge's world there. The navigation watch's listener outlives it and is not added again.
    dict(name="a document opened anew in the view: its listeners run again in the bridge's world there",
         steps=[attached_to_view, checkout("contextmenus", "0"), document_opened(MAIN), world_named(11, SESSION)],
         told=[], sent=[("Page.createIsolatedWorld", {"frameId": MAIN, "worldName": keys.WORLD})],
         sent_to=[run_again(keys.KEY_WATCH, 11, SESSION), run_again(history.WATCH, 11, SESSION),
                  run_again(menus.NO_MENU, 11, SESSION)],
         not_sent_to=[run_again(navigations.WATCH, 11, SESSION)]),
    dict(name="a document opened anew two cross-origin frames deep: its listeners run again in that frame's session",
         steps=[attached_to_view, frame_attached(SESSION, "F1"), frame_attached("F1", "F2"),
                checkout("contextmenus", "0"), document_opened("FRAME2", "F2"), world_named(12, "F2")],
         told=[], sent=[("Page.createIsolatedWorld", {"frameId": "FRAME2", "worldName": keys.WORLD})],
         sent_to=[run_again(keys.KEY_WATCH, 12, "F2"), run_again(history.WATCH, 12, "F2"),
                  run_again(menus.NO_MENU, 12, "F2")],
         not_sent_to=[run_again(keys.KEY_WATCH, 12, SESSION)]),
    dict(name="default context menus on again: a document opened anew goes without the menu guard",
         steps=[attached_to_view, checkout("contextmenus", "0"), no_menu_named("S1", SESSION),
                checkout("contextmenus", "1"), document_opened(MAIN), world_named(11, SESSION)],
         told=[], sent_to=[run_again(keys.KEY_WATCH, 11, SESSION)],
         not_sent_to=[run_again(menus.NO_MENU, 11, SESSION)]),
    dict(name="default context menus off, on and off again before Chromium named the guard: a document opened anew "
              "gets it",
         steps=[attached_to_view, checkout("contextmenus", "0"), checkout("contextmenus", "1"),
                checkout("contextmenus", "0"), no_menu_named("S1", SESSION), document_opened(MAIN),
                world_named(11, SESSION)],
         told=[], sent_to=[run_again(menus.NO_MENU, 11, SESSION)]),
    dict(name="Tab past the page's end, left to the page by the host: the focus goes round to its first element",
         steps=[TOP_WORLD, binding(keys.EDGE_BINDING, "1"), checkout("focusmoved", "1", "0")],
         told=["movefocus 1"], sent=[focus_in_page(1)]),
    dict(name="Shift+Tab before the page's first element, taken by the host: the page leaves the focus alone",
         steps=[TOP_WORLD, binding(keys.EDGE_BINDING, "2"), checkout("focusmoved", "2", "1")],
         told=["movefocus 2"], sent_count={"Runtime.evaluate": 0}),
    dict(name="MoveFocus PREVIOUS focuses the page's last element, in the current top document's world",
         steps=[TOP_WORLD, event("Runtime.executionContextCreated",
                                 {"context": {"id": 4, "name": keys.WORLD, "auxData": {"frameId": "CHILD"}}}),
                checkout("focus", "2")],
         told=[], sent=[focus_in_page(2)], sent_count={"Runtime.evaluate": 1}),
    # Chromium's own context menu: kept away while the view has default context menus off, in the view's
    # session and every cross-origin frame's at any depth, those attached before and after alike.
    dict(name="default context menus off: the listener in the view and in frames at any depth, before and after",
         steps=[view_attached, frame_attached(SESSION, "F1"), checkout("contextmenus", "0"),
                frame_attached("F1", "F2")],
         told=[], sent_to=[no_menu_in(SESSION), no_menu_in("F1"), no_menu_in("F2")]),
    # WebView2's default: Chromium keeps its menu.
    dict(name="default context menus left on: no listener anywhere",
         steps=[view_attached, frame_attached(SESSION, "F1"), checkout("contextmenus", "1"),
                frame_attached("F1", "F2")],
         told=[], sent_count={"Page.removeScriptToEvaluateOnNewDocument": 0},
         not_sent=[NO_MENU]),
    # Turned on again, documents to come show the menu: the listener's script goes from every session, one
    # Chromium named late too, and a frame attached afterwards gets none.
    dict(name="default context menus off, then on again: the listener's script removed from every session",
         steps=[view_attached, frame_attached(SESSION, "F1"), checkout("contextmenus", "0"),
                no_menu_named("S1", SESSION),
                checkout("contextmenus", "1"), no_menu_named("S2", "F1"), frame_attached("F1", "F2")],
         told=[], sent_to=[menu_listener_removed("S1", SESSION), menu_listener_removed("S2", "F1")],
         not_sent_to=[no_menu_in("F2")]),
    # A frame gone (its session detached) is asked nothing more.
    dict(name="a frame detached before the menus are turned off gets no listener",
         steps=[view_attached, frame_attached(SESSION, "F1"), event("Target.detachedFromTarget", {"sessionId": "F1"}),
                checkout("contextmenus", "0")],
         told=[], sent_to=[no_menu_in(SESSION)], not_sent_to=[no_menu_in("F1")]),
]


def run_row(work, row):
    b = bridge.Bridge(work, [])
    b.navigations.early = row.get("early", False)
    chromium, view = Chromium(), View(row.get("answers", True), row.get("leaves", ()))
    b.cdp, b.view, b.session, b.target, b.main_frame, b.window = chromium, view, SESSION, "VIEW", MAIN, WINDOW
    complaints = []
    for step in row["steps"]:
        try:
            step(b, chromium)
        except AssertionError as error:
            # A step that finds the bridge never asked what it answers: the rest says nothing more.
            complaints.append(str(error))
            break
        while view.answers:
            b.on_view_line(view.answers.pop(0))
    told = [line for line in view.told if re.match(r"(starting|source|completed|newwindow|key|movefocus) ", line)]
    if "window" in row and chromium.window_log != row["window"]:
        complaints.append(f"Chromium's window was {chromium.window_log!r}, expected {row['window']!r}")
    verdicts = [line.split(" ", 1)[1] for line in view.told if line.startswith("navigate ")]
    if "verdicts" in row and verdicts != row["verdicts"]:
        complaints.append(f"Navigate's verdicts {verdicts!r}, expected {row['verdicts']!r}")
    if told != row["told"]:
        complaints += ["told the view:"] + ["  " + line[:120] for line in told] + \
            ["expected:"] + ["  " + line[:120] for line in row["told"]]
    sent = [(method, params) for method, params, _ in chromium.sent]
    for command in row.get("sent", []):
        if command not in sent:
            complaints.append(f"never sent {command!r}")
    for command in row.get("not_sent", []):
        if command in sent:
            complaints.append(f"sent {command!r}")
    for method, session in row.get("sent_in", []):
        if (method, session) not in chromium.sessions:
            complaints.append(f"never sent {method} in session {session}")
    for command in row.get("sent_to", []):
        if command not in chromium.to_sessions:
            complaints.append(f"never sent {command!r}")
    for command in row.get("not_sent_to", []):
        if command in chromium.to_sessions:
            complaints.append(f"sent {command!r}")
    for method, count in row.get("sent_count", {}).items():
        seen = sum(1 for name, _ in sent if name == method)
        if seen != count:
            complaints.append(f"sent {method} {seen} times, expected {count}")
    # What the bridge traced: every commit without an allowed navigation, in a row that expects none, is a fault.
    b.log.flush()
    with open(os.path.join(work, "bridge.log"), encoding="utf-8") as log:
        traced = [line.split(" ", 1)[1] for line in log.read().splitlines() if " " in line]
    for pattern in row.get("traced", []):
        if not any(re.fullmatch(pattern, line) for line in traced):
            complaints.append(f"never traced {pattern!r}")
    for line in traced:
        if line.startswith("unannounced commit") and not any(re.fullmatch(p, line) for p in row.get("traced", [])):
            complaints.append(f"traced {line!r}")
    if complaints and "sent" in row:
        complaints.append("sent: " + " | ".join(f"{method} {params}" for method, params in sent))
    return complaints


def main():
    work = os.path.abspath(sys.argv[1])
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)

    def run_in_folder(row):
        folder = os.path.join(work, f"row{ROWS.index(row)}")
        os.makedirs(folder)
        return run_row(folder, row)

    check_rows(ROWS, run_in_folder)


if __name__ == "__main__":
    main()

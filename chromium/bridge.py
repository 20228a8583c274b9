"""The Linux side of the Chromium-backed WebView2 runtime: it listens on a loopback port for the runtime DLL
inside the checkout program, starts Chromium with a DevTools pipe when the DLL asks for an environment, and
turns the view's calls into DevTools commands and Chromium's events into WebView2's.

usage: bridge.py <folder> [chromium argument...]
Writes the port it listens on to <folder>/port, keeps Chromium's profile and its standard error in
<folder>, and a trace of every message to and from the DLL in <folder>/bridge.log. Serves one DLL and ends
when it disconnects, closing the Chromium it started."""

import base64
import ctypes
import json
import os
import selectors
import signal
import socket
import subprocess
import sys
import time
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from cdp_pipe import CdpPipe  # noqa: E402
from keys import WORLD, Keys  # noqa: E402
from menus import Menus  # noqa: E402
from process_watch import ProcessWatch  # noqa: E402
from profiles import profile_folder  # noqa: E402
import history  # noqa: E402
from popups import Popups  # noqa: E402
from web_error import OPERATION_CANCELED, web_error_status  # noqa: E402
import wire  # noqa: E402

CHROMIUM = os.environ.get("QUILLMOOR_CHROMIUM", "chromium")
# A quiet browser that reaches nothing on its own: no first-run pages, no updates, no sync, no sandbox (the
# tests run as root, where Chromium refuses its sandbox).
QUIET = ["--no-sandbox", "--no-first-run", "--no-default-browser-check", "--disable-background-networking",
         "--disable-component-update", "--disable-sync", "--disable-default-apps", "--password-store=basic",
         # No back-forward cache: a page restored from it asks Fetch nothing, so a page's own move back
         # would show it again unasked.
         "--disable-features=Translate,MediaRouter,OptimizationHints,BackForwardCache", "--remote-debugging-pipe",
         # WebView2 asks its host about every pop-up, with or without a gesture; nothing is blocked first.
         "--disable-popup-blocking",
         # The view is the page a person sees whatever covered it for a moment (a pop-up's window before it
         # is closed): never treated as hidden, so its timers, frames and load run at full pace.
         "--disable-backgrounding-occluded-windows", "--disable-renderer-backgrounding",
         "--disable-background-timer-throttling",
         # No bar about the flags above over the page.
         "--test-type"]
# An app window: the page alone, without tabs or an address bar. Its first page is empty, and may commit after
# the view's first navigation has begun: no page can go there itself (Chromium stops a page's own data:
# navigations of the top), so a commit of it is never the view's.
FIRST_PAGE = "data:text/html,"
START_LIMIT_S = 30.0
# A main-frame navigation that asks the network for nothing (a page's own blob: document, about:blank) never
# pauses in Fetch; the page's navigate event (the Navigation API) shows it first. The listener is the
# document's first (added before any script of the page, and capturing), so no listener of the page's can
# hide the event from it. It cancels the navigation and reports it; once the view has allowed it, the bridge
# starts it again from this world (quillmoorGo), as the page did, and the listener lets that one through.
# Network addresses are left to Fetch; downloads, fragment moves and history moves (which cannot be
# cancelled) are no navigation the view is asked about here.
NAVIGATION_BINDING = "quillmoorNavigation"
NAVIGATION_WATCH = """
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
""" % NAVIGATION_BINDING


def die_with_parent():
    """Chromium ends with the bridge however the bridge ends, even killed: a browser left behind would hold
    the display and its profile. (PR_SET_PDEATHSIG, kept across exec; its helpers end with it.)"""
    ctypes.CDLL(None, use_errno=True).prctl(1, signal.SIGKILL)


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
        self.entry = None  # the history entry of a move back or forward the customer asked for
        self.committed = False
        self.http_status = 0
        self.done = False


class Bridge:
    def __init__(self, folder, extra_args):
        self.folder = folder
        self.extra_args = extra_args
        self.log = open(os.path.join(folder, "bridge.log"), "a", encoding="utf-8", buffering=1)
        self.selector = selectors.DefaultSelector()
        self.view = None  # the DLL's connection
        self.view_buffer = b""
        self.cdp = None
        self.browser = None
        self.session = None
        self.target = None
        self.window = None
        self.main_frame = None
        self.navigations = {}  # number -> Navigation
        self.resumed = None  # a navigation without a request, started again from the page once allowed
        self.last_number = 0
        self.gestures = {}  # network id -> hasUserGesture, from Network.requestWillBeSent
        self.waiting = {}  # network id -> Fetch.requestPaused event that came before requestWillBeSent
        self.asked = []  # the view's Page.navigate calls whose request Chromium has not named yet, oldest first
        self.view_requests = set()  # network ids of the view's own requests, until they pause
        self.popups = Popups(self)
        self.history = history.History(self, FIRST_PAGE)
        self.zoom = 1.0
        self.start_deadline = None
        self.keys = Keys(self)
        self.menus = Menus(self)  # Chromium's own context menu, in every frame the keys follow
        self.size = None
        self.watch = ProcessWatch(self)  # the view's processes failing

    # ---- the DLL's side ----

    def trace(self, text):
        self.log.write(f"{time.monotonic():.3f} {text}\n")

    def tell_view(self, *fields):
        self.trace("to-view " + " ".join(str(f) for f in fields))
        self.view.sendall(wire.encode(*fields))

    def on_view_line(self, fields):
        self.trace("from-view " + " ".join(f if len(f) < 200 else f[:200] + "..." for f in fields))
        kind, args = fields[0], fields[1:]
        handler = getattr(self, "view_" + kind, None)
        if handler is None:
            self.trace("unknown message " + kind)
            return
        handler(*args)

    def view_environment(self, user_data_folder=""):
        try:
            self.start_chromium(profile_folder(user_data_folder, os.environ))
        except (OSError, RuntimeError) as error:
            self.trace(f"chromium did not start: {error}")
            self.tell_view("environment", "fail")

    def view_controller(self, host="0"):
        if self.session:
            self.keys.adopt_window(host)
        self.tell_view("controller", "ok" if self.session else "fail")

    def view_contextmenus(self, enabled):
        self.menus.set_enabled(enabled == "1")

    def view_focus(self, reason):
        self.keys.focus(reason)

    def view_unfocus(self):
        self.keys.unfocus()

    def view_focusmoved(self, reason, handled):
        self.keys.focus_moved(reason, handled)

    def view_bounds(self, left, top, width, height):
        size = (max(int(width), 1), max(int(height), 1))
        bounds = {"left": int(left), "top": int(top), "width": size[0], "height": size[1]}
        self.cdp.send("Browser.setWindowBounds", {"windowId": self.window, "bounds": bounds})
        # A move alone (the checkout window dragged) leaves the page's layout as it is.
        if size != self.size:
            self.size = size
            self.apply_zoom()

    def view_zoom(self, factor):
        self.zoom = float(factor)
        self.apply_zoom()

    def apply_zoom(self):
        # WebView2's zoom scales CSS pixels to screen pixels: at 0.7 a view 560 pixels wide lays the page out
        # 800 CSS pixels wide, with a devicePixelRatio of 0.7. The device scale factor alone only changes
        # what the page is told (and its raster density): the window still shows one CSS pixel a screen
        # pixel, so the view's image is scaled by the zoom too, and Chromium maps input back through it.
        if self.size is None:
            return
        width, height = (round(side / self.zoom) for side in self.size)
        self.command("Emulation.setDeviceMetricsOverride",
                     {"width": width, "height": height, "deviceScaleFactor": self.zoom, "scale": self.zoom,
                      "mobile": False})

    def view_navigate(self, url):
        if url.startswith(("https:", "http:")):
            # Announced when its request pauses, as the user's.
            self.navigate(url)
            return
        self.announce(Navigation(self.next_number(), url, True))

    def view_document(self, html):
        url = "data:text/html;charset=utf-8;base64," + base64.b64encode(html.encode("utf-8")).decode()
        navigation = Navigation(self.next_number(), url, True)
        navigation.document = "about:blank"
        self.announce(navigation)

    def view_popup(self, number, handled):
        self.popups.decided(number, handled == "1")

    def fail_request(self, request):
        self.cdp.send("Fetch.failRequest", {"requestId": request, "errorReason": "Aborted"})

    def view_decide(self, number, cancel):
        navigation = self.navigations.get(int(number))
        if navigation is None or navigation.done:
            return
        if cancel == "1":
            if navigation.fetch_id:
                self.fail_request(navigation.fetch_id)
            self.complete(navigation, False, OPERATION_CANCELED)
        elif navigation.fetch_id:
            self.cdp.send("Fetch.continueRequest", {"requestId": navigation.fetch_id})
        elif navigation.entry is not None:
            self.history.go(navigation)
        elif navigation.held:
            self.resume_held(navigation)
        else:
            # An address that never reaches the network: the view asked for it, the decision let it through.
            self.navigate(navigation.url, navigation)
        navigation.fetch_id = None

    def resume_held(self, navigation):
        context, replace = navigation.held
        self.resumed = navigation
        expression = f"quillmoorGo({json.dumps(navigation.url)}, {json.dumps(replace)})"
        self.command("Runtime.evaluate", {"expression": expression, "contextId": context},
                     reply=lambda result, error: self.resume_replied(navigation, result, error))

    def resume_replied(self, navigation, result, error):
        # The page it came from is gone (another navigation replaced it while the view decided).
        if error or (result or {}).get("exceptionDetails"):
            self.complete(navigation, False, OPERATION_CANCELED)

    # ---- navigations ----

    def next_number(self):
        self.last_number += 1
        return self.last_number

    def new_navigation(self, url, user):
        return Navigation(self.next_number(), url, user)

    def announce(self, navigation):
        self.navigations[navigation.number] = navigation
        self.tell_view("starting", navigation.number, navigation.url, int(navigation.user),
                       int(navigation.redirected))

    def complete(self, navigation, success, status):
        if navigation.done:
            return
        navigation.done = True
        if self.resumed is navigation:
            self.resumed = None
        self.history.forget(navigation)
        self.tell_view("completed", navigation.number, int(success), status)

    def navigate(self, url, navigation=None):
        asked = Asked(url, navigation)
        self.asked.append(asked)
        self.command("Page.navigate", {"url": url},
                     reply=lambda result, error: self.navigate_replied(asked, result, error))

    def navigate_replied(self, asked, result, error):
        # A request not named by now never will be: the navigation was refused, replaced, or stayed within
        # the document.
        if asked in self.asked:
            self.asked.remove(asked)
        text = (result or {}).get("errorText") or ((error or {}).get("message") if error else "")
        if not text:
            return
        navigation = asked.navigation or self.by_network_id((result or {}).get("loaderId"))
        if navigation is not None:
            self.complete(navigation, False, web_error_status(text))

    def by_network_id(self, network_id):
        if not network_id:
            return None
        for navigation in reversed(list(self.navigations.values())):
            if navigation.network_id == network_id:
                return navigation
        return None

    # ---- Chromium ----

    def command(self, method, params=None, reply=None):
        self.cdp.send(method, params, session=self.session, reply=reply)

    def start_chromium(self, profile=None):
        # Without a user data folder the run keeps a profile of its own.
        profile = profile or os.path.join(self.folder, "profile")
        self.trace(f"profile {profile}")
        os.makedirs(profile, exist_ok=True)
        to_browser_r, to_browser_w = os.pipe()
        from_browser_r, from_browser_w = os.pipe()
        args = [CHROMIUM, *QUIET, "--user-data-dir=" + profile, "--window-position=0,0", "--window-size=1,1",
                *self.extra_args, "--app=" + FIRST_PAGE]
        errors = open(os.path.join(self.folder, "chromium.err"), "ab")
        # The pipe must be Chromium's descriptors 3 and 4. (bash, not sh: dash reads a descriptor of more than
        # one digit as a syntax error, and a caller with many files open gives the pipe such numbers.)
        self.browser = subprocess.Popen(
            ["bash", "-c", f'exec "$@" 3<&{to_browser_r} 4>&{from_browser_w}', "bash", *args],
            stdin=subprocess.DEVNULL, stdout=errors, stderr=errors, pass_fds=(to_browser_r, from_browser_w),
            start_new_session=True, preexec_fn=die_with_parent)
        os.close(to_browser_r)
        os.close(from_browser_w)
        self.cdp = CdpPipe(to_browser_w, from_browser_r,
                           on_failure=lambda method, error: self.trace(f"{method} failed: {error}"))
        self.selector.register(self.cdp, selectors.EVENT_READ, self.on_cdp_readable)
        self.trace(f"chromium started pid={self.browser.pid}")
        self.cdp.send("Target.setDiscoverTargets", {"discover": True})
        # Every document request of every window pauses before it is sent: the view's own until the view has
        # decided, a pop-up's until the view has decided about the pop-up. (A browser-wide interception: a
        # pop-up's first request can start before its window could be told anything.)
        self.cdp.send("Fetch.enable", {"patterns": [{"urlPattern": "*", "resourceType": "Document",
                                                    "requestStage": "Request"}]})
        self.cdp.send("Target.getTargets", reply=self.got_targets)
        self.start_deadline = time.monotonic() + START_LIMIT_S

    def got_targets(self, result, error):
        for info in (result or {}).get("targetInfos", []):
            self.found_target(info)

    def found_target(self, info):
        if self.target or info.get("type") != "page":
            return
        self.target = info["targetId"]
        self.cdp.send("Target.attachToTarget", {"targetId": self.target, "flatten": True}, reply=self.attached)

    def attached(self, result, error):
        self.session = result["sessionId"]
        self.command("Page.enable")
        # The load event of each document, named by its loader.
        self.command("Page.setLifecycleEventsEnabled", {"enabled": True})
        self.command("Network.enable")
        # A navigation a service worker answers never pauses in Fetch: the worker is left out, so every
        # navigation asks the network and is put to the view.
        self.command("Network.setBypassServiceWorker", {"bypass": True})
        # Keys in every frame: a cross-origin frame (the issuer's) runs in a process of its own, and is
        # watched in its own session.
        self.keys.watch(self.session)
        self.watch_navigations()
        self.add_script(self.session, history.BINDING, history.WATCH)
        self.command("Page.getFrameTree", reply=self.got_frames)
        self.watch.start()

    def watch_navigations(self):
        self.add_script(self.session, NAVIGATION_BINDING, NAVIGATION_WATCH)

    def add_script(self, session, binding, source):
        self.cdp.send("Runtime.addBinding", {"name": binding, "executionContextName": WORLD}, session=session)
        self.cdp.send("Page.addScriptToEvaluateOnNewDocument",
                      {"source": source, "worldName": WORLD, "runImmediately": True}, session=session)

    def got_frames(self, result, error):
        self.main_frame = result["frameTree"]["frame"]["id"]
        self.cdp.send("Browser.getWindowForTarget", {"targetId": self.target}, reply=self.got_window)

    def got_window(self, result, error):
        self.window = result["windowId"]
        self.start_deadline = None
        self.trace(f"page {self.target} frame {self.main_frame} window {self.window}")
        self.tell_view("environment", "ok")

    def on_cdp_readable(self):
        messages = self.cdp.read_messages()
        if messages is None:
            self.trace("chromium closed its pipe")
            self.selector.unregister(self.cdp)
            # A browser that never showed its page is no runtime.
            if self.start_deadline is not None:
                self.tell_view("environment", "fail")
            raise SystemExit(0)
        for message in messages:
            if message[0] == "reply":
                _, callback, result, error = message
                callback(result, error)
            else:
                self.on_cdp_event(message[1])

    def on_cdp_event(self, event):
        method = event.get("method")
        params = event.get("params", {})
        self.watch.on_event(event)
        if method == "Target.targetCreated":
            self.found_target(params["targetInfo"])
            self.window_created(params["targetInfo"])
            return
        if method == "Fetch.requestPaused" and "sessionId" not in event:
            self.request_paused(params)
            return
        if self.frames_event(event):
            return
        if self.keys.on_event(event):
            return
        if event.get("sessionId") != self.session or self.session is None:
            return
        handler = getattr(self, "cdp_" + method.replace(".", "_"), None)
        if handler:
            handler(params)

    def window_created(self, info):
        """A window other than the view's: a pop-up (popups.py)."""
        if not self.target or info.get("type") != "page" or info["targetId"] == self.target:
            return
        self.popups.window_created(info)

    def frames_event(self, event):
        """Pop-ups and history moves from the view's cross-origin frames at any depth (their sessions are the
        keys' to follow); True when it took the event."""
        method, params, session = event.get("method"), event.get("params", {}), event.get("sessionId")
        if session is None or (session != self.session and session not in self.keys.frame_sessions):
            return False
        if method == "Target.attachedToTarget" and params["targetInfo"].get("type") == "iframe":
            self.watch_frame(params["sessionId"])
            return False  # the keys watch it too
        if method == "Page.windowOpen" and session != self.session:
            self.popups.window_open(params["url"])
            return True
        if method == "Runtime.bindingCalled" and params.get("name") == history.BINDING:
            self.history.asked(params["payload"])
            return True
        return False

    def watch_frame(self, session):
        # A cross-origin frame's window.open raises Page.windowOpen in the frame's own session; its history
        # keys go back and forward in the view's history.
        self.cdp.send("Page.enable", session=session)
        self.cdp.send("Runtime.enable", session=session)
        self.add_script(session, history.BINDING, history.WATCH)

    def cdp_Page_windowOpen(self, params):
        self.popups.window_open(params["url"])

    def cdp_Network_requestWillBeSent(self, params):
        if params.get("type") != "Document" or params.get("frameId") != self.main_frame:
            return
        network_id = params["requestId"]
        if "redirectResponse" not in params:
            self.claim(network_id, params["request"]["url"] + params["request"].get("urlFragment", ""))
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
        frame = params.get("frameId")
        if self.popups.request_paused(params):
            return
        if frame != self.main_frame or params.get("resourceType") != "Document":
            # A frame's own navigation is the page's business, never the view's.
            self.cdp.send("Fetch.continueRequest", {"requestId": params["requestId"]})
            return
        network_id = params.get("networkId")
        if network_id and network_id not in self.gestures:
            self.waiting[network_id] = params
            return
        url = params["request"]["url"] + params["request"].get("urlFragment", "")
        navigation = self.by_network_id(network_id)
        if navigation is not None and not navigation.done:
            # The next hop of a redirect: the same navigation, started by whoever started the first hop.
            navigation.redirected = True
            navigation.url = url
            navigation.fetch_id = params["requestId"]
            self.tell_view("starting", navigation.number, url, int(navigation.user), 1)
            return
        navigation = self.history.claim(url)
        if navigation is not None:
            # A move back or forward the view has allowed: on its way.
            navigation.network_id = network_id
            self.cdp.send("Fetch.continueRequest", {"requestId": params["requestId"]})
            return
        user = network_id in self.view_requests or self.gestures.get(network_id, False)
        self.view_requests.discard(network_id)
        navigation = Navigation(self.next_number(), url, user)
        navigation.network_id = network_id
        navigation.fetch_id = params["requestId"]
        self.announce(navigation)

    def cdp_Runtime_bindingCalled(self, params):
        if params.get("name") == NAVIGATION_BINDING:
            self.navigation_held(params)

    def navigation_held(self, params):
        """The page's navigate event gave up a navigation that asks the network for nothing: it is put to the
        view like any other. Nothing of the page it would leave (which may still be loading) is its own."""
        asked = json.loads(params["payload"])
        navigation = Navigation(self.next_number(), asked["url"], bool(asked["user"]))
        navigation.held = (params["executionContextId"], bool(asked["replace"]))
        self.announce(navigation)

    def cdp_Network_loadingFailed(self, params):
        for navigation in self.navigations.values():
            if navigation.network_id == params["requestId"] and not navigation.done:
                reason = "net::ERR_ABORTED" if params.get("canceled") else params.get("errorText", "")
                self.complete(navigation, False, web_error_status(reason))

    def cdp_Page_frameNavigated(self, params):
        frame = params["frame"]
        if frame["id"] != self.main_frame or frame.get("parentId"):
            return
        url = frame["url"] + frame.get("urlFragment", "")
        # Chromium's error page and the window's own first page are nothing the view asked for.
        if url.startswith("chrome-error:") or url == FIRST_PAGE:
            return
        # The document is the navigation's whose loader it is; one without a request is known by its commit.
        navigation = self.by_network_id(frame.get("loaderId"))
        if navigation is None and self.resumed is not None and self.resumed.network_id is None:
            navigation = self.resumed
            navigation.network_id = frame.get("loaderId")
        if navigation is not None and not navigation.done:
            navigation.committed = True
            if navigation.document:
                url = navigation.document
        self.tell_view("source", url)

    def cdp_Network_responseReceived(self, params):
        navigation = self.by_network_id(params["requestId"])
        if navigation is not None:
            navigation.http_status = params["response"].get("status", 0)

    def cdp_Page_lifecycleEvent(self, params):
        if params.get("frameId") != self.main_frame or params.get("name") != "load":
            return
        navigation = self.by_network_id(params.get("loaderId"))
        if navigation is not None and navigation.committed and not navigation.done:
            # Chromium shows a 4xx answer as a page that loaded; WebView2 counts it as a failure, with no
            # network error to name.
            failed = 400 <= navigation.http_status < 500
            self.complete(navigation, not failed, 0)

    # ---- the loop ----

    def serve(self, listener):
        self.selector.register(listener, selectors.EVENT_READ, lambda: self.accept(listener))
        while True:
            timeout = None
            if getattr(self, "start_deadline", None):
                timeout = max(0.0, self.start_deadline - time.monotonic())
            ready = self.selector.select(timeout)
            if not ready and getattr(self, "start_deadline", None) and time.monotonic() >= self.start_deadline:
                self.trace("chromium did not show its page in time")
                self.start_deadline = None
                self.tell_view("environment", "fail")
            for key, _ in ready:
                key.data()

    def accept(self, listener):
        connection, _ = listener.accept()
        self.selector.unregister(listener)
        listener.close()
        connection.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        self.view = connection
        self.selector.register(connection, selectors.EVENT_READ, self.on_view_readable)
        self.trace("view connected")

    def on_view_readable(self):
        chunk = self.view.recv(1 << 16)
        if not chunk:
            self.trace("view disconnected")
            raise SystemExit(0)
        self.view_buffer += chunk
        while b"\n" in self.view_buffer:
            line, self.view_buffer = self.view_buffer.split(b"\n", 1)
            self.on_view_line(wire.decode(line))

    def close_browser(self):
        if self.browser is None or self.browser.poll() is not None:
            return
        try:
            self.cdp.send("Browser.close")
            self.browser.wait(timeout=5)
        except (OSError, subprocess.TimeoutExpired):
            pass
        if self.browser.poll() is None:
            os.killpg(self.browser.pid, signal.SIGKILL)
            self.browser.wait()


def main():
    folder = os.path.abspath(sys.argv[1])
    os.makedirs(folder, exist_ok=True)
    listener = socket.socket()
    listener.bind(("127.0.0.1", 0))
    listener.listen(1)
    with open(os.path.join(folder, "port.part"), "w") as out:
        out.write(str(listener.getsockname()[1]))
    os.replace(os.path.join(folder, "port.part"), os.path.join(folder, "port"))
    bridge = Bridge(folder, sys.argv[2:])
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
    try:
        bridge.serve(listener)
    except SystemExit:
        pass
    finally:
        # Once closing, closing goes to its end.
        signal.signal(signal.SIGTERM, signal.SIG_IGN)
        bridge.close_browser()
        if bridge.browser is not None:
            end_group(bridge.browser.pid)


def end_group(group):
    """Chromium's helpers share its process group; none may outlive the run, nor write into its profile
    after it: the group is killed and waited for until it is empty (for a few seconds at most)."""
    deadline = time.monotonic() + 5
    while time.monotonic() < deadline:
        try:
            os.killpg(group, signal.SIGKILL)
        except ProcessLookupError:
            return
        time.sleep(0.05)


if __name__ == "__main__":
    main()

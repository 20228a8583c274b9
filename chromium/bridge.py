"""The Linux side of the Chromium-backed WebView2 runtime: it listens on a loopback port for the runtime DLL
inside the checkout program, starts Chromium with a DevTools pipe when the DLL asks for an environment, and
turns the view's calls into DevTools commands and Chromium's events into WebView2's.

usage: bridge.py <folder> [chromium argument...]
Writes the port it listens on to <folder>/port, keeps Chromium's profile and its standard error in
<folder>, and a trace of every message to and from the DLL in <folder>/bridge.log. Serves one DLL and ends
when it disconnects, closing the Chromium it started.

This file holds the two lines (the DLL's and Chromium's) and the start-up; what travels on them is each
concern's own: navigations.py, history.py, popups.py, keys.py, menus.py, watchers.py, process_watch.py,
visibility.py."""

import json
import os
import selectors
import signal
import socket
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import browser_process  # noqa: E402
from keys import WORLD, Keys  # noqa: E402
from menus import Menus  # noqa: E402
import navigations  # noqa: E402
from process_watch import ProcessWatch  # noqa: E402
from profiles import profile_folder  # noqa: E402
import history  # noqa: E402
from popups import Popups  # noqa: E402
from visibility import Visibility  # noqa: E402
from watchers import Watchers  # noqa: E402
import wire  # noqa: E402

START_LIMIT_S = 30.0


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
        # QUILLMOOR_WINDOWS_TIMING=1: navigations ask the network while the view decides, as on Windows.
        self.navigations = navigations.Navigations(self, os.environ.get("QUILLMOOR_WINDOWS_TIMING") == "1")
        self.popups = Popups(self)
        self.history = history.History(self, navigations.FIRST_PAGE)
        self.zoom = 1.0
        self.scale = 1.0  # the host window's DPI scale (WebView2's RasterizationScale)
        self.start_deadline = None
        self.watchers = Watchers(self)  # the listeners in the view's documents, again after document.open()
        self.keys = Keys(self)
        self.menus = Menus(self)  # Chromium's own context menu, in every frame the keys follow
        self.size = None
        self.bounds = None  # where the host last placed the view, in screen pixels
        self.visibility = Visibility(self)  # IsVisible and the host window's state, on Chromium's window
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

    def view_host(self, shown):
        self.visibility.host(shown == "1")

    def view_visible(self, visible):
        self.visibility.visible(visible == "1")

    def view_bounds(self, left, top, width, height):
        size = (max(int(width), 1), max(int(height), 1))
        self.bounds = {"left": int(left), "top": int(top), "width": size[0], "height": size[1]}
        self.place()
        # A move alone (the checkout window dragged) leaves the page's layout as it is.
        if size != self.size:
            self.size = size
            self.apply_zoom()

    def place(self):
        if self.bounds is not None:
            self.cdp.send("Browser.setWindowBounds", {"windowId": self.window, "bounds": self.bounds})

    def view_notified(self, x, y):
        pass  # the host told the view where the window is; Chromium's window is already there

    def view_unnotified(self, x, y):
        # WebView2 would place its pop-up lists and accessibility rectangles where the window was before.
        self.trace(f"move not notified: the checkout window moved to {x},{y} and the view was never told")

    def view_zoom(self, factor):
        self.zoom = float(factor)
        self.apply_zoom()

    def view_scale(self, factor):
        self.scale = float(factor)
        self.apply_zoom()

    def apply_zoom(self):
        # WebView2 draws CSS pixels at its rasterization scale (the DPI scale) times the zoom, in screen
        # pixels: at 0.7 and 96 DPI a view 560 pixels wide lays the page out 800 CSS pixels wide, with a
        # devicePixelRatio of 0.7; at 144 DPI, 533. The device scale factor alone only changes what the page
        # is told (and its raster density): the window still shows one CSS pixel a screen pixel, so the view's
        # image is scaled by the same factor, and Chromium maps input back through it.
        if self.size is None:
            return
        factor = self.zoom * self.scale
        width, height = (round(side / factor) for side in self.size)
        self.command("Emulation.setDeviceMetricsOverride",
                     {"width": width, "height": height, "deviceScaleFactor": factor, "scale": factor,
                      "mobile": False})

    def view_navigate(self, url):
        """The view's Navigate waits for this verdict: WebView2 refuses an address it cannot parse at once. The
        verdict is Chromium's own URL parser's (the one Page.navigate's check uses too), asked in the bridge's
        world of the page shown, where no page script can change it; a world that cannot be had lets the
        navigation go on, as before."""
        def verdict(valid):
            self.tell_view("navigate", "ok" if valid else "invalid")
            if valid:
                self.navigations.view_navigate(url)

        def world(result, error):
            if not result:
                verdict(True)
                return
            self.command("Runtime.evaluate", {"expression": f"URL.canParse({json.dumps(url)})",
                                              "contextId": result["executionContextId"], "returnByValue": True},
                         reply=lambda result, error: verdict(((result or {}).get("result") or {}).get("value")
                                                             is not False))

        self.command("Page.createIsolatedWorld", {"frameId": self.main_frame, "worldName": WORLD}, reply=world)

    def view_document(self, html):
        self.navigations.view_document(html)

    def view_decide(self, number, cancel):
        self.navigations.decided(number, cancel == "1")

    def view_popup(self, number, handled):
        self.popups.decided(number, handled == "1")

    # ---- Chromium ----

    def command(self, method, params=None, reply=None):
        self.cdp.send(method, params, session=self.session, reply=reply)

    def fail_request(self, request):
        self.cdp.send("Fetch.failRequest", {"requestId": request, "errorReason": "Aborted"})

    def start_chromium(self, profile=None):
        # Without a user data folder the run keeps a profile of its own.
        profile = profile or os.path.join(self.folder, "profile")
        self.trace(f"profile {profile}")
        self.browser, self.cdp = browser_process.start(
            profile, self.extra_args, navigations.FIRST_PAGE, os.path.join(self.folder, "chromium.err"),
            on_failure=lambda method, error: self.trace(f"{method} failed: {error}"))
        self.selector.register(self.cdp, selectors.EVENT_READ, self.on_cdp_readable)
        self.trace(f"chromium started pid={self.browser.pid}")
        self.cdp.send("Target.setDiscoverTargets", {"discover": True})
        # Every document request of every window pauses before it is sent: the view's own until the view has
        # decided, a pop-up's until the view has decided about the pop-up. (A browser-wide interception: a
        # pop-up's first request can start before its window could be told anything.)
        self.cdp.send("Fetch.enable", {"patterns": [{"urlPattern": "*", "resourceType": "Document",
                                                    "requestStage": "Request"}]})
        # A download saves nothing anywhere: the checkout has nowhere to offer one. The view hears of it as
        # WebView2 tells it, a navigation that ended where it was (navigations.py).
        self.cdp.send("Browser.setDownloadBehavior", {"behavior": "deny"})
        self.cdp.send("Target.getTargets", reply=self.got_targets)
        self.start_deadline = time.monotonic() + START_LIMIT_S

    def got_targets(self, result, error):
        for info in (result or {}).get("targetInfos", []):
            self.found_target(info)

    def found_target(self, info):
        if self.target or info.get("type") != "page" or info.get("subtype"):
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
        self.add_script(self.session, navigations.BINDING, navigations.WATCH, again=False)
        self.add_script(self.session, history.BINDING, history.WATCH)
        self.command("Runtime.addBinding", {"name": history.PAGE_BINDING})
        self.command("Page.addScriptToEvaluateOnNewDocument", {"source": history.PAGE_WATCH, "runImmediately": True})
        self.command("Page.getFrameTree", reply=self.got_frames)
        self.watch.start()

    def add_script(self, session, binding, source, again=True):
        self.cdp.send("Runtime.addBinding", {"name": binding, "executionContextName": WORLD}, session=session)
        self.watchers.add(session, source, again)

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
            if not self.popups.request_paused(params):
                self.navigations.request_paused(params)
            return
        if self.frames_event(event):
            return
        if self.keys.on_event(event):
            return
        if event.get("sessionId") != self.session or self.session is None:
            return
        if method == "Page.windowOpen":
            self.popups.window_open(params["url"])
            return
        self.navigations.on_event(method, params)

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
        if method == "Runtime.bindingCalled" and params.get("name") in (history.BINDING, history.PAGE_BINDING):
            self.history.asked(params["payload"])
            return True
        # A frame of another origin sending the top elsewhere is told in the frame's own session.
        if method == "Page.frameRequestedNavigation" and session != self.session:
            self.navigations.frame_requested(session, params)
            return True
        if method == "Runtime.bindingCalled" and params.get("name") == navigations.FRAME_BINDING:
            self.navigations.frame_link(session, params)
            return True
        return False

    def watch_frame(self, session):
        # A cross-origin frame's window.open raises Page.windowOpen in the frame's own session; its history
        # keys go back and forward in the view's history.
        self.cdp.send("Page.enable", session=session)
        self.cdp.send("Runtime.enable", session=session)
        self.add_script(session, history.BINDING, history.WATCH)
        self.add_script(session, navigations.FRAME_BINDING, navigations.FRAME_WATCH)

    # ---- the loop ----

    def serve(self, listener):
        self.selector.register(listener, selectors.EVENT_READ, lambda: self.accept(listener))
        while True:
            # Woken by the DLL, by Chromium, by the X window's Escape, or by time: the start's limit, the process
            # watch's questions, an Escape that waits for the page's report of it.
            wakes = [when for when in (self.start_deadline, self.watch.due, self.keys.due) if when is not None]
            ready = self.selector.select(max(0.0, min(wakes) - time.monotonic()) if wakes else None)
            for key, _ in ready:
                key.data()
            now = time.monotonic()
            if self.start_deadline is not None and now >= self.start_deadline:
                self.trace("chromium did not show its page in time")
                self.start_deadline = None
                self.tell_view("environment", "fail")
            self.watch.wake(now)
            self.keys.wake(now)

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
        if self.browser is not None:
            browser_process.close(self.browser, self.cdp)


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


if __name__ == "__main__":
    main()

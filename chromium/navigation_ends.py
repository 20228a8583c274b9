"""How the view's navigations end, and what each commit is: Chromium's events about the main frame, told to
the view as Source and NavigationCompleted. A commit no allowed navigation owns is traced as "unannounced
commit": the real-engine tests fail on it. A part of Navigations (navigations.py), on its state."""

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


class NavigationEnds:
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

    # What the view shows.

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

"""Navigations that ask the network, held where their document request pauses in Fetch: the request is
put to the view as it pauses, every hop of a redirect again, and sent only once the view allows it. A part of
Navigations (navigations.py), on its state.

By default a held request waits for the view's answer before it is sent, so a refused page's server never
hears of it. WebView2 is not as strict: "for performance reasons, GET HTTP requests may happen while the host
is responding" (ICoreWebView2NavigationStartingEventArgs::get_Cancel). With `early` (QUILLMOOR_WINDOWS_TIMING=1)
the bridge does the same: a GET goes out as soon as it is announced, and its answer waits at the response
stage, so the page commits only once allowed and a cancel fails it there."""

import urllib.parse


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


class RequestHolds:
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

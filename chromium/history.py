"""Moves back and forward in history that the customer makes (Alt+Left, Alt+Right, the browser keys, the
mouse's back and forward buttons) are held and put to the view before anything happens, as WebView2 raises
NavigationStarting for them; allowed, the bridge makes the move itself.

Chromium acts on those keys and buttons only when the page leaves them alone, so a listener in the bridge's
own world, the first of every document (capturing, added before any script of the page), cancels the real
ones (a page's synthetic events move nothing, and are ignored) and reports them through a binding. A
cross-document move cannot be held once begun (its navigate event cannot be cancelled, and one to an entry
without a request never reaches Fetch), hence the input.

A move between entries of one document (made by pushState) is no navigation for WebView2: the listener tells
it by the Navigation API's entries (the DevTools protocol's history does not say which document an entry
belongs to), and the bridge makes it unasked."""

import urllib.parse

from web_error import OPERATION_CANCELED

BINDING = "quillmoorHistory"
WATCH = """
const quillmoorMove = step => {
  // The entry's address when it belongs to this document (the top's: a frame's entries are its own).
  let to;
  try {
    if (window === top) to = navigation.entries()[navigation.currentEntry.index + step];
  } catch (e) {}
  %s(to && to.sameDocument ? step + ' ' + to.url : String(step));
};
addEventListener('keydown', e => {
  if (!e.isTrusted) return;
  const alone = e.altKey && !e.ctrlKey && !e.shiftKey && !e.metaKey;
  const step = {BrowserBack: -1, BrowserForward: 1}[e.key] ||
               (alone ? {ArrowLeft: -1, ArrowRight: 1}[e.key] : undefined);
  if (!step) return;
  e.preventDefault();
  if (!e.repeat) quillmoorMove(step);
}, true);
addEventListener('mouseup', e => {
  if (!e.isTrusted || (e.button !== 3 && e.button !== 4)) return;
  e.preventDefault();
  quillmoorMove(e.button === 3 ? -1 : 1);
}, true);
""" % BINDING


# The page's own moves (history.back(), forward(), go()) to another document: Chromium begins one to an entry
# without a request (the loading page) and commits it faster than the bridge can always stop it, so they are
# held where the page makes them. In the page's own world, first of all its scripts: the binding is taken out of
# reach before any script of the page runs, and a move goes through only when it stays in the document (or
# reloads it); any other is reported, by its step, like the customer's keys.
PAGE_BINDING = "quillmoorPageMove"
PAGE_WATCH = """
(() => {
  const report = globalThis.%s;
  delete globalThis.%s;
  if (typeof report !== 'function') return;
  const go = History.prototype.go;
  const move = (history, delta) => {
    const step = Math.trunc(Number(delta)) || 0;
    let to;
    try {
      if (window === top) to = navigation.entries()[navigation.currentEntry.index + step];
    } catch (e) {}
    if (!step || (to && to.sameDocument)) return go.call(history, delta);
    report(String(step));
  };
  const methods = {back() { move(this, -1); }, forward() { move(this, 1); }, go(delta) { move(this, delta); }};
  for (const name of ['back', 'forward', 'go']) {
    Object.defineProperty(History.prototype, name, {value: methods[name], writable: false, configurable: false,
                                                    enumerable: true});
  }
})();
""" % (PAGE_BINDING, PAGE_BINDING)


def same_address(a, b):
    return urllib.parse.urlsplit(a)._replace(fragment="") == urllib.parse.urlsplit(b)._replace(fragment="")


class History:
    def __init__(self, bridge, first_page):
        self.bridge = bridge
        self.first_page = first_page  # the app window's own first page, no entry of the view's
        self.moving = []  # allowed moves whose request, if they make one, has not paused yet

    def asked(self, payload):
        """A move the customer asked for, by `step` entries, followed by the entry's address when the page
        found it is of its own document."""
        step, _, own = payload.partition(" ")
        self.bridge.command("Page.getNavigationHistory",
                            reply=lambda result, error: self.got(int(step), result, own))

    def got(self, step, result, own=""):
        if not result:
            return
        entries, index = result["entries"], result["currentIndex"] + step
        if not 0 <= index < len(entries) or entries[index]["url"] == self.first_page:
            return
        entry = entries[index]
        if entry["url"] == own or same_address(entry["url"], entries[result["currentIndex"]]["url"]):
            # Within the document: no navigation to put to the view.
            self.bridge.command("Page.navigateToHistoryEntry", {"entryId": entry["id"]})
            return
        self.announce(entry)

    def moved_by_page(self, url, result):
        """The page's own move (history.back()) to the entry at `url`, stopped as it began: the entry of that
        address nearest the current one is put to the view like a move the customer asked for."""
        if not result:
            return
        current = result["currentIndex"]
        found = [(abs(index - current), index) for index, entry in enumerate(result["entries"])
                 if entry["url"] == url and index != current]
        if found and url != self.first_page:
            self.announce(result["entries"][min(found)[1]])

    def announce(self, entry):
        # WebView2 reports a move back or forward as not the user's.
        navigation = self.bridge.navigations.new(entry["url"], False)
        navigation.entry = entry["id"]
        self.bridge.navigations.announce(navigation)

    def go(self, navigation):
        """Makes an allowed move. It is known by its request once that pauses, or else by its commit."""
        self.bridge.navigations.resumed = navigation
        self.moving.append(navigation)
        self.bridge.command("Page.navigateToHistoryEntry", {"entryId": navigation.entry},
                            reply=lambda result, error: error and self.failed(navigation))

    def failed(self, navigation):
        self.forget(navigation)
        self.bridge.navigations.complete(navigation, False, OPERATION_CANCELED)

    def forget(self, navigation):
        if navigation in self.moving:
            self.moving.remove(navigation)

    def within_document(self, url):
        """The main frame moved within its document. An allowed move that went there made no request, and
        never will: it ends, and a later request for its address is the page's own, put to the view."""
        for navigation in self.moving:
            if navigation.url == url:
                self.bridge.trace(f"navigation {navigation.number} stayed within the document")
                self.bridge.navigations.complete(navigation, True, 0)
                return

    def claim(self, url):
        """The allowed move a new main-frame request belongs to, if any."""
        for navigation in self.moving:
            if same_address(navigation.url, url):
                self.moving.remove(navigation)
                return navigation
        return None

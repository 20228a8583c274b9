"""Whether the view shows: WebView2's IsVisible and the host window's own state, carried out on Chromium's X
window, which lies over the host window but is no child of it.

A WebView2 view in a hidden host window shows nothing and takes no input. One made, or left, in a hidden window
can stay blank and deaf to clicks once the window shows, until the host tells it visible again after the show
(WebView2Feedback #4763, #1077, #2983): the runtime is as strict, so that a host which tells it in another order
shows nothing here either. Hidden, Chromium's window is withdrawn from the screen (unmapped: no pixel, no
pointer, no keyboard); its page goes on loading and running as before."""


class Visibility:
    def __init__(self, bridge):
        self.bridge = bridge
        self.told = True  # IsVisible, TRUE until the host says otherwise
        self.host_shown = True
        self.blank = False  # the host window was hidden since the view was last told visible in a shown one
        self.shown = True  # Chromium's window on the screen, as the bridge last left it

    def host(self, shown):
        self.host_shown = shown
        self.blank = self.blank or not shown
        self.apply()

    def visible(self, visible):
        self.told = visible
        if visible and self.host_shown:
            self.blank = False
        self.apply()

    def apply(self):
        shown = self.told and self.host_shown and not self.blank
        if shown == self.shown:
            if self.told and self.host_shown and self.blank:
                self.bridge.trace("view stays blank: not told visible since its window showed")
            return
        self.shown = shown
        keys = self.bridge.keys
        if keys.screen is None or not keys.window:
            self.bridge.trace(f"view {'shown' if shown else 'hidden'}: no x window to act on")
            return
        if not shown:
            keys.screen.hide(keys.window)
            self.bridge.trace("view hidden: its x window withdrawn")
            return
        keys.screen.show(keys.window)
        self.bridge.trace("view shown: its x window mapped above the host's")
        # Placed again where the host last said, should a window manager have put it elsewhere; and given the
        # keyboard if the view has the focus.
        self.bridge.place()
        keys.shown()

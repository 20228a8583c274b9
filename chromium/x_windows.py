"""Chromium's window and the checkout's as X windows: the few things the DevTools protocol cannot do to a
window (who has the keyboard, what lies above what, the window manager's frame), through libX11 itself.

Under a window manager, focus goes through it (_NET_ACTIVE_WINDOW, as a pager asks, which no focus-stealing
rule refuses); without one (a bare Xvfb) straight to the X server.

Escape pressed in Chromium's window is heard here too (`EscapeWatch`): the keys reach the window whatever the
page does with them, before Chromium has taken them for itself (leaving full screen) or while the page is too
busy to hear anything."""

import ctypes
import ctypes.util
import os
import time

_X = ctypes.util.find_library("X11") or "libX11.so.6"
_XI = ctypes.util.find_library("Xi") or "libXi.so.6"

PROP_MODE_REPLACE = 0
CLIENT_MESSAGE = 33
SUBSTRUCTURE_REDIRECT_AND_NOTIFY = (1 << 19) | (1 << 20)
REVERT_TO_PARENT = 2
IS_VIEWABLE = 2
XA_CARDINAL = 6
XA_WINDOW = 33
GENERIC_EVENT = 35
XI_ALL_MASTER_DEVICES = 1
XI_KEY_PRESS, XI_KEY_RELEASE = 2, 3
MOD1 = 1 << 3  # Alt
ESCAPE_KEYSYM = 0xFF1B


class _ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]


class _Event(ctypes.Union):
    _fields_ = [("client", _ClientMessage), ("pad", ctypes.c_long * 24)]


class _Attributes(ctypes.Structure):
    # XWindowAttributes up to map_state; the rest is room.
    _fields_ = [("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int), ("height", ctypes.c_int),
                ("border_width", ctypes.c_int), ("depth", ctypes.c_int), ("visual", ctypes.c_void_p),
                ("root", ctypes.c_ulong), ("class", ctypes.c_int), ("bit_gravity", ctypes.c_int),
                ("win_gravity", ctypes.c_int), ("backing_store", ctypes.c_int), ("backing_planes", ctypes.c_ulong),
                ("backing_pixel", ctypes.c_ulong), ("save_under", ctypes.c_int), ("colormaps", ctypes.c_ulong),
                ("map_installed", ctypes.c_int), ("map_state", ctypes.c_int), ("rest", ctypes.c_long * 16)]


class _Cookie(ctypes.Structure):
    # XGenericEventCookie: an extension's event, its data fetched apart.
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("extension", ctypes.c_int), ("evtype", ctypes.c_int),
                ("cookie", ctypes.c_uint), ("data", ctypes.c_void_p)]


class _Modifiers(ctypes.Structure):
    _fields_ = [("base", ctypes.c_int), ("latched", ctypes.c_int), ("locked", ctypes.c_int),
                ("effective", ctypes.c_int)]


class _DeviceEvent(ctypes.Structure):
    # XIDeviceEvent up to its modifiers; `detail` is the key code.
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("extension", ctypes.c_int), ("evtype", ctypes.c_int),
                ("time", ctypes.c_ulong), ("deviceid", ctypes.c_int), ("sourceid", ctypes.c_int),
                ("detail", ctypes.c_int), ("root", ctypes.c_ulong), ("event", ctypes.c_ulong),
                ("child", ctypes.c_ulong), ("root_x", ctypes.c_double), ("root_y", ctypes.c_double),
                ("event_x", ctypes.c_double), ("event_y", ctypes.c_double), ("flags", ctypes.c_int),
                ("buttons", ctypes.c_int * 4), ("valuators", ctypes.c_void_p * 3), ("mods", _Modifiers)]


class _EventMask(ctypes.Structure):
    _fields_ = [("deviceid", ctypes.c_int), ("mask_len", ctypes.c_int), ("mask", ctypes.POINTER(ctypes.c_ubyte))]


_ERROR_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)
# A window gone meanwhile (Chromium closing, the checkout ending) is no reason to end the bridge, which is what
# Xlib's own handler does.
_ignore_errors = _ERROR_HANDLER(lambda display, error: 0)


class Screen:
    """A connection to the X server on DISPLAY; None from `open` when there is none."""

    @staticmethod
    def open():
        if not os.environ.get("DISPLAY"):
            return None
        try:
            x = ctypes.CDLL(_X)
        except OSError:
            return None
        x.XOpenDisplay.restype = ctypes.c_void_p
        x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        display = x.XOpenDisplay(None)
        return Screen(x, display) if display else None

    def __init__(self, x, display):
        self.x = x
        self.display = display
        vp, ul, ulp = ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong)
        x.XSetErrorHandler(_ignore_errors)
        x.XDefaultRootWindow.restype = ul
        x.XDefaultRootWindow.argtypes = [vp]
        x.XInternAtom.restype = ul
        x.XInternAtom.argtypes = [vp, ctypes.c_char_p, ctypes.c_int]
        x.XGetWindowProperty.argtypes = [vp, ul, ul, ctypes.c_long, ctypes.c_long, ctypes.c_int, ul, ulp,
                                         ctypes.POINTER(ctypes.c_int), ulp, ulp,
                                         ctypes.POINTER(ctypes.POINTER(ctypes.c_ubyte))]
        x.XChangeProperty.argtypes = [vp, ul, ul, ul, ctypes.c_int, ctypes.c_int, vp, ctypes.c_int]
        x.XQueryTree.argtypes = [vp, ul, ulp, ulp, ctypes.POINTER(ulp), ctypes.POINTER(ctypes.c_uint)]
        x.XGetWindowAttributes.argtypes = [vp, ul, ctypes.POINTER(_Attributes)]
        x.XSendEvent.argtypes = [vp, ul, ctypes.c_int, ctypes.c_long, ctypes.POINTER(_Event)]
        x.XSetInputFocus.argtypes = [vp, ul, ctypes.c_int, ul]
        x.XGetInputFocus.argtypes = [vp, ulp, ctypes.POINTER(ctypes.c_int)]

        x.XPending.argtypes = [vp]
        x.XNextEvent.argtypes = [vp, ctypes.POINTER(_Event)]
        x.XConnectionNumber.argtypes = [vp]
        x.XQueryExtension.argtypes = [vp, ctypes.c_char_p] + [ctypes.POINTER(ctypes.c_int)] * 3
        x.XGetEventData.argtypes = x.XFreeEventData.argtypes = [vp, ctypes.POINTER(_Cookie)]
        x.XkbKeycodeToKeysym.argtypes = [vp, ctypes.c_ubyte, ctypes.c_int, ctypes.c_int]
        x.XkbKeycodeToKeysym.restype = ul
        x.XFree.argtypes = [vp]
        x.XFlush.argtypes = [vp]
        x.XWithdrawWindow.argtypes = [vp, ul, ctypes.c_int]
        x.XMapRaised.argtypes = [vp, ul]
        x.XDefaultScreen.argtypes = [vp]
        x.XSync.argtypes = [vp, ctypes.c_int]
        self.root = x.XDefaultRootWindow(display)

    def atom(self, name):
        return self.x.XInternAtom(self.display, name.encode(), 0)

    def cardinals(self, window, name, kind=XA_CARDINAL):
        """A property of 32-bit items (CARDINAL, WINDOW, ATOM), as a list; empty when the window has none."""
        kind_back, format_back = ctypes.c_ulong(), ctypes.c_int()
        count, after = ctypes.c_ulong(), ctypes.c_ulong()
        data = ctypes.POINTER(ctypes.c_ubyte)()
        if self.x.XGetWindowProperty(self.display, window, self.atom(name), 0, 64, 0, kind, ctypes.byref(kind_back),
                                     ctypes.byref(format_back), ctypes.byref(count), ctypes.byref(after),
                                     ctypes.byref(data)) != 0 or not data:
            return []
        values = [] if format_back.value != 32 else \
            list(ctypes.cast(data, ctypes.POINTER(ctypes.c_ulong))[:count.value])
        self.x.XFree(data)
        return values

    def children(self, window):
        root, parent = ctypes.c_ulong(), ctypes.c_ulong()
        found, count = ctypes.POINTER(ctypes.c_ulong)(), ctypes.c_uint()
        if not self.x.XQueryTree(self.display, window, ctypes.byref(root), ctypes.byref(parent),
                                 ctypes.byref(found), ctypes.byref(count)):
            return []
        windows = list(found[:count.value]) if found else []
        if found:
            self.x.XFree(found)
        return windows

    def viewable(self, window):
        attributes = _Attributes()
        return bool(self.x.XGetWindowAttributes(self.display, window, ctypes.byref(attributes))) and \
            attributes.map_state == IS_VIEWABLE

    def window_of(self, pid, limit):
        """The shown top-level window of the process `pid` (a client of the window manager, so a child of its
        frame when there is one), waiting for it."""
        deadline = time.monotonic() + limit
        while True:
            for top in self.children(self.root):
                for window in [top, *self.children(top)]:
                    if self.cardinals(window, "_NET_WM_PID") == [pid] and self.viewable(window):
                        return window
            if time.monotonic() >= deadline:
                return None
            time.sleep(0.05)

    def window_manager(self):
        checked = self.cardinals(self.root, "_NET_SUPPORTING_WM_CHECK", XA_WINDOW)
        return bool(checked) and self.cardinals(checked[0], "_NET_SUPPORTING_WM_CHECK", XA_WINDOW) == checked

    def focused(self):
        window, revert = ctypes.c_ulong(), ctypes.c_int()
        self.x.XGetInputFocus(self.display, ctypes.byref(window), ctypes.byref(revert))
        return window.value

    def undecorate(self, window):
        """No title bar or border from the window manager (Motif hints: decorations given, none of them)."""
        hints = (ctypes.c_long * 5)(2, 0, 0, 0, 0)
        motif = self.atom("_MOTIF_WM_HINTS")
        self.x.XChangeProperty(self.display, window, motif, motif, 32, PROP_MODE_REPLACE, hints, 5)
        self.x.XFlush(self.display)

    def keep_above(self, window, owner):
        """`window` belongs to `owner` (WM_TRANSIENT_FOR): a window manager stacks it above its owner and
        raises the two together."""
        value = (ctypes.c_long * 1)(owner)
        self.x.XChangeProperty(self.display, window, self.atom("WM_TRANSIENT_FOR"), XA_WINDOW, 32,
                               PROP_MODE_REPLACE, value, 1)
        self.x.XFlush(self.display)

    def hide(self, window):
        """Off the screen: unmapped, and no longer the window manager's (ICCCM's withdrawal), so that it takes
        no pointer and no keyboard."""
        self.x.XWithdrawWindow(self.display, window, self.x.XDefaultScreen(self.display))
        self.x.XSync(self.display, 0)

    def show(self, window):
        """Back on the screen, above everything else; under a window manager once it has managed it again (it
        can be given the keyboard only then)."""
        self.x.XMapRaised(self.display, window)
        self.x.XSync(self.display, 0)
        deadline = time.monotonic() + 2.0
        while not self.viewable(window) and time.monotonic() < deadline:
            time.sleep(0.02)

    def activate(self, window):
        """Gives `window` the keyboard: through the window manager when there is one (which also raises it, and
        the windows kept above it), else directly."""
        if self.window_manager():
            event = _Event()
            event.client.type = CLIENT_MESSAGE
            event.client.send_event = 1
            event.client.window = window
            event.client.message_type = self.atom("_NET_ACTIVE_WINDOW")
            event.client.format = 32
            # Source 2: asked for by a pager, that is for the person; time 0: now.
            event.client.data[0], event.client.data[1], event.client.data[2] = 2, 0, 0
            self.x.XSendEvent(self.display, self.root, 0, SUBSTRUCTURE_REDIRECT_AND_NOTIFY, ctypes.byref(event))
        else:
            # Nothing is raised: without a window manager Chromium's window stays above, mapped last.
            self.x.XSetInputFocus(self.display, window, REVERT_TO_PARENT, 0)
        self.x.XSync(self.display, 0)

    def wait_for_focus(self, window, limit):
        deadline = time.monotonic() + limit
        while self.focused() != window and time.monotonic() < deadline:
            time.sleep(0.02)
        return self.focused() == window


class EscapeWatch:
    """Escape pressed and released while `window` has the keyboard, on a connection of its own (so that no other
    request of the bridge's reads its events first): `read` gives each as (pressed, alt held).

    Chromium takes its keys as XInput 2 events, and the server then gives the window's core key events to no
    client at all: the watch selects XInput 2 key events on the window too, which any number of clients may."""

    @staticmethod
    def open(window):
        screen = Screen.open()
        if screen is None:
            return None
        try:
            xi = ctypes.CDLL(_XI)
        except OSError:
            return None
        opcode, first_event, first_error = ctypes.c_int(), ctypes.c_int(), ctypes.c_int()
        if not screen.x.XQueryExtension(screen.display, b"XInputExtension", ctypes.byref(opcode),
                                        ctypes.byref(first_event), ctypes.byref(first_error)):
            return None
        xi.XIQueryVersion.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_int)]
        major, minor = ctypes.c_int(2), ctypes.c_int(0)
        if xi.XIQueryVersion(screen.display, ctypes.byref(major), ctypes.byref(minor)) != 0:
            return None
        bits = (ctypes.c_ubyte * 1)((1 << XI_KEY_PRESS) | (1 << XI_KEY_RELEASE))
        mask = _EventMask(XI_ALL_MASTER_DEVICES, 1, ctypes.cast(bits, ctypes.POINTER(ctypes.c_ubyte)))
        xi.XISelectEvents.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(_EventMask), ctypes.c_int]
        xi.XISelectEvents(screen.display, window, ctypes.byref(mask), 1)
        screen.x.XSync(screen.display, 0)
        return EscapeWatch(screen, opcode.value)

    def __init__(self, screen, opcode):
        self.screen = screen
        self.opcode = opcode

    def fileno(self):
        return self.screen.x.XConnectionNumber(self.screen.display)

    def read(self):
        """The Escape presses and releases that have arrived, in order; never waits."""
        x, display = self.screen.x, self.screen.display
        found = []
        while x.XPending(display):
            event = _Event()
            x.XNextEvent(display, ctypes.byref(event))
            cookie = _Cookie.from_buffer(event)
            ours = cookie.type == GENERIC_EVENT and cookie.extension == self.opcode and \
                cookie.evtype in (XI_KEY_PRESS, XI_KEY_RELEASE)
            if not ours or not x.XGetEventData(display, ctypes.byref(cookie)):
                continue
            key = ctypes.cast(cookie.data, ctypes.POINTER(_DeviceEvent)).contents
            if x.XkbKeycodeToKeysym(display, key.detail, 0, 0) == ESCAPE_KEYSYM:
                found.append((cookie.evtype == XI_KEY_PRESS, bool(key.mods.effective & MOD1)))
            x.XFreeEventData(display, ctypes.byref(cookie))
        return found

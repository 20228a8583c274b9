"""The roads of a checkout on a real Chromium: the unchanged program under Wine with the Chromium-backed
runtime beside it (through scripts/chromium-checkout), in the test world, with a person's steps as real
clicks and keys. Each row states the status lines and exit code a parent reads, and what the world's access
log must and must not show (see road_table.py).

usage: roads_test.py <scripts/chromium-checkout> <work folder>"""

import json
import os
import re
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import real_rig as rig  # noqa: E402
from road_table import (READY_LOADED, away_and_back, bridge_said, click, click_until, click_until_named,  # noqa: E402
                        close_button, escape_closes, keyboard_in_checkout, keyboard_in_page, keys_typed, main, press,
                        refusals_in_both_timings, showing, view_above_checkout, waits_for_bridge, waits_for_refusal)


def view_over_checkout(world, offset):
    """Chromium's window covers the checkout window above its footer exactly, and lays the page out at the
    view's zoom (0.7): the page's CSS size, which it shows in its title, is the view's size over 0.7; and it
    draws it at that zoom: the page's box shows at 0.7 times its CSS rectangle. (xdotool reads POSIX
    regular expressions.)"""
    window = rig.find_window(r"metrics [0-9]+x[0-9]+ scale [0-9.]+( \(ready\))?")
    page, complaints = placed_over_checkout(window)
    css_width, css_height, scale = re.match(r"metrics (\d+)x(\d+) scale ([0-9.]+)",
                                            rig.xdotool("getwindowname", window)).groups()
    laid_out = (int(css_width), int(css_height), round(float(scale), 3))
    wanted = (round(page[2] / ZOOM), round(page[3] / ZOOM), ZOOM)
    if laid_out != wanted:
        complaints.append(f"the page is laid out at {laid_out} (width, height, scale), expected {wanted}")
    # Laid out at the zoom is not yet drawn at it.
    expected_box = tuple(round(side * ZOOM) for side in METRICS_BOX)
    box = wait_for_drawing(page, WHITE, lambda box: near(box, expected_box))
    if not near(box, expected_box):
        complaints.append(f"the page's box is drawn at {box} (x, y, width, height in the view), "
                          f"expected {expected_box}")
    return complaints


def placed_over_checkout(window):
    """Where Chromium's window lies, and a complaint unless it covers the checkout window above its footer
    exactly."""
    page = rig.geometry(window)
    x, y, width, height = rig.geometry(rig.find_window(rig.CHECKOUT_TITLE))
    expected = (x, y, width, height - rig.FOOTER_HEIGHT)
    return page, [] if page == expected else [f"Chromium's window at {page}, expected {expected}"]


def view_shown_over_checkout(title):
    """The view shows the page titled `title`, ready, over the checkout window above its footer. A view that
    never shows ends the checkout by its Close button, so that the row ends now rather than at its time limit."""
    def step(world, offset):
        try:
            window = rig.ready_page(title)
        except RuntimeError as error:
            rig.click_close_button()
            return [f"the view never showed: {error}"]
        return placed_over_checkout(window)[1]
    return step


def laid_out_at(dpi, latest=False):
    """WebView2 draws a CSS pixel at its rasterization scale (by default the host window's DPI over 96) times
    the zoom: the width the page told the world (every time it was laid out; with `latest`, the last time) is
    the view's width in screen pixels over that. A pixel either way is rounding."""
    def step(world, offset):
        rig.ready_page("Stripe Checkout: width")
        width = rig.geometry(rig.find_window(rig.CHECKOUT_TITLE))[2]
        expected = width / (dpi / 96 * ZOOM)
        deadline = time.monotonic() + 10
        while True:
            told = [int(found) for line in world.log_since(offset)
                    for found in re.findall(r"^checkout\.stripe\.com GET /c/pay/width/laid-out\?css=(\d+) ", line)]
            judged = told[-1:] if latest else told
            if judged and all(abs(css - expected) <= 1 for css in judged):
                return []
            if time.monotonic() > deadline:
                break
            time.sleep(0.1)
        # Closed either way: a row that already failed ends now rather than at its time limit.
        rig.keys_to_page("Stripe Checkout: width", "Escape")
        return [f"the page was laid out {told} CSS pixels wide in a view {width} pixels wide at {dpi} DPI, "
                f"expected {expected:.1f}"]
    return step


# The tests' probe, which acts on the checkout window from a program of its own in the checkout's prefix.
BUILD = os.path.abspath(os.path.join(os.path.dirname(os.path.abspath(sys.argv[1])), "..", "build", "windows"))
PROBE = os.path.join(BUILD, "tests", "probe", "quillmoor_probe.exe")


def run_probe(*args):
    """The probe run in the checkout's own Wine prefix (the suite's, main in road_table.py), beside it."""
    return subprocess.run([os.path.join(BUILD, "wine-run"), PROBE, *args],
                          env={**os.environ, "QUILLMOOR_WINEPREFIX": os.environ["QUILLMOOR_CHROMIUM_PREFIX"]},
                          stdin=subprocess.DEVNULL, capture_output=True, timeout=60)


def told_dpi(dpi):
    """Windows tells the checkout window that it is on a monitor of `dpi` now, with the rectangle it suggests
    (Wine, whose monitors share one DPI, never does: the probe sends the message)."""
    def step(world, offset):
        checkout = rig.find_window(rig.CHECKOUT_TITLE)
        before = rig.geometry(checkout)
        run = run_probe("dpi", rig.CHECKOUT_TITLE, str(dpi), "96")
        said = f"probe dpi {dpi}: exit code {run.returncode}, suggested {run.stdout.decode(errors='replace').strip()}"
        if run.returncode != 0:
            return [said]
        # The window takes its new size while it handles the message; X may show it a moment later.
        deadline = time.monotonic() + 10
        while rig.geometry(checkout)[2] == before[2]:
            if time.monotonic() > deadline:
                return [f"{said}; the window stayed {before}"]
            time.sleep(0.1)
        return []
    return step


ZOOM = 0.7  # the checkout's own zoom (browser/browser_view_win.cpp)
METRICS_BOX = (100, 50, 400, 200)  # the metrics page's box in CSS pixels (tests/world/site_pages.py)
WHITE = (255, 255, 255)


def near(box, expected, slack=2):
    """Edges smoothed over a pixel either way still count."""
    return box is not None and all(abs(a - b) <= slack for a, b in zip(box, expected))


def first_drawn_box(rows, background):
    """The bounding box (x, y, width, height) of the topmost thing drawn over `background`: its pixels in the
    first band of rows holding any, down to the next row of background alone. None when nothing is drawn."""
    def drawn(pixel):
        return any(abs(a - b) > 8 for a, b in zip(pixel, background))

    top = bottom = None
    left, right = len(rows[0]), -1
    for y, row in enumerate(rows):
        columns = [x for x, pixel in enumerate(row) if drawn(pixel)]
        if not columns:
            if top is not None:
                break
            continue
        top = y if top is None else top
        bottom = y
        left, right = min(left, columns[0]), max(right, columns[-1])
    return None if top is None else (left, top, right - left + 1, bottom - top + 1)


def wait_for_drawing(view, background, good, shown=lambda rows: True, limit=30.0):
    """The first drawn box in the view's rectangle (x, y, width, height on the screen) once `good` accepts
    it, or the last one seen while `shown` held for the view's pixels: a page may still be painting its
    first frames."""
    deadline = time.monotonic() + limit
    box = None
    while time.monotonic() < deadline:
        rows = rig.area(*view)
        if not shown(rows):
            break
        box = first_drawn_box(rows, background)
        if good(box):
            break
        time.sleep(0.2)
    return box


def move_checkout(x, y):
    """Moves the checkout window as a window manager does for a person dragging it (the X server moves it;
    the program did not ask), then waits for Chromium's window to follow, so view_over_checkout can tell."""
    def step(world, offset):
        checkout = rig.find_window(rig.CHECKOUT_TITLE)
        rig.xdotool("windowmove", "--sync", checkout, str(x), str(y), check=True)
        moved = rig.geometry(checkout)
        if moved[:2] != (x, y):
            return [f"the checkout window is at {moved} after moving it to {(x, y)}"]
        expected = (x, y, moved[2], moved[3] - rig.FOOTER_HEIGHT)
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline:
            if rig.geometry(rig.find_window(r"metrics .*")) == expected:
                break
            time.sleep(0.1)
        return []
    return step


def drag_title_bar(view):
    """A person drags the checkout window by the window manager's title bar (above its client area), then
    waits for the view (Chromium's window, named as the regular expression `view` says) to follow, so
    view_over_checkout can tell."""
    def step(world, offset):
        checkout = rig.find_window(rig.CHECKOUT_TITLE)
        x, y, width, height = rig.geometry(checkout)
        rig.xdotool("mousemove", "--sync", str(x + width // 2), str(y - 8), "mousedown", "1", check=True)
        for move in range(1, 11):
            rig.xdotool("mousemove", "--sync", str(x + width // 2 - move * 30), str(y - 8 - move * 5), check=True)
            time.sleep(0.05)
        rig.xdotool("mouseup", "1", check=True)
        moved = rig.geometry(checkout)
        if moved[:2] == (x, y):
            return [f"the checkout window stayed at {(x, y)} when dragged by its title bar"]
        expected = (moved[0], moved[1], moved[2], moved[3] - rig.FOOTER_HEIGHT)
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline and rig.geometry(rig.find_window(view)) != expected:
            time.sleep(0.1)
        return []
    return step


def move_told(world, offset):
    """The checkout told the view where its window is now (NotifyParentWindowPositionChanged): the bridge
    heard of the place the window's client area has on the screen."""
    x, y = rig.geometry(rig.find_window(rig.CHECKOUT_TITLE))[:2]
    if bridge_said(world, f"from-view notified {x} {y}", 10.0):
        return []
    # Closed either way: a row that already failed ends now rather than at its time limit.
    rig.click_close_button()
    return [f"the view was never told the window is at {x},{y}"]


def prefetch_time(world, offset):
    """Gives the page's speculation rules the moments they take to prefetch the next page, if anything lets
    them."""
    rig.wait_for_log(world, offset, "checkout.stripe.com GET /c/pay/history-back document", 3.0)
    return []


def nothing_shown(world, offset):
    """A prepared checkout waiting for its address shows nothing: its window exists, hidden, and no X window at
    all is on the screen, neither Wine's for the checkout window nor Chromium's for the view (without a window
    manager every program's windows lie at the top of the screen)."""
    said = run_probe("describe", rig.CHECKOUT_TITLE).stdout.decode(errors="replace").strip().splitlines()
    try:
        seen = json.loads(said[-1])
    except (ValueError, IndexError):
        seen = None
    complaints = [] if seen is not None and seen.get("visible") is False else \
        [f"the checkout window is not there hidden: the probe says {said[-1:]}"]
    # A window manager keeps a window of its own off the screen.
    _, _, screen_width, screen_height = rig.geometry(str(rig.screen().root))
    on_screen = {window: place for window in rig.shown_windows() for place in [rig.geometry(str(window))]
                 if place[0] < screen_width and place[1] < screen_height and place[0] + place[2] > 0 and
                 place[1] + place[3] > 0}
    if on_screen:
        complaints.append("on the screen while prepared: " + ", ".join(
            f"window {window} named {rig.window_name(str(window))!r} at {place}"
            for window, place in sorted(on_screen.items())))
    return complaints


def loading_page_loaded(world, offset):
    """The loading page the checkout gave NavigateToString loaded (in a prepared checkout: while hidden)."""
    if bridge_said(world, r"to-view completed \d+ 1 0", 30.0):
        return []
    return ["the loading page never completed"]


LOADING_PAGE_BACKGROUND = "#F2F2F7"  # browser/loading_page.html
LOGO_SIDE = 120  # browser/loading_page.html: the logo, its topmost thing, centred across the page


def loading_page_shown(world, offset):
    """While the start address keeps the customer waiting, the view shows the loading page the checkout gave
    NavigateToString: its background fills the view's corner. (The page has no title to look for.)"""
    x, y, width, height = rig.geometry(rig.find_window(rig.CHECKOUT_TITLE))
    deadline = time.monotonic() + 30
    seen = None
    while time.monotonic() < deadline:
        seen = rig.pixel(x + 4, y + 4)
        if seen == LOADING_PAGE_BACKGROUND:
            return []
        time.sleep(0.2)
    return [f"the view's corner is {seen}, not the loading page's {LOADING_PAGE_BACKGROUND}"]


def loading_page_at_zoom(world, offset):
    """The loading page is drawn at the view's zoom like any later page: its logo, 120 CSS pixels square
    and centred across the page, is 84 screen pixels square and centred across the view. (Drawn at scale 1
    over a layout of 800 CSS pixels, it was 120 pixels square, 400 pixels from the view's left edge.)"""
    x, y, width, height = rig.geometry(rig.find_window(rig.CHECKOUT_TITLE))
    view = (x, y, width, height - rig.FOOTER_HEIGHT)
    side = round(LOGO_SIDE * ZOOM)
    background = tuple(int(LOADING_PAGE_BACKGROUND[i:i + 2], 16) for i in (1, 3, 5))

    def at_zoom(box):
        return box is not None and near((box[0] + box[2] / 2, box[2], box[3]), (width / 2, side, side))

    # Only while the loading page is what the view shows: its background in the corner.
    box = wait_for_drawing(view, background, at_zoom, shown=lambda rows: rows[0][0] == background)
    if at_zoom(box):
        return []
    return [f"the loading page's logo is drawn at {box} (x, y, width, height in the view), expected "
            f"{side}x{side} pixels centred on x={width / 2}"]


def right_click(title):
    """A person right-clicks the middle of the page titled `title`: the page's own listener hears it (the
    page's title says so), no menu of Chromium's shows (no new window on the screen), and the Escape typed
    next reaches the checkout, which closes; an open menu would take it.

    Chromium takes a button pressed over its window only once it has seen the pointer arrive, so the pointer
    moves, a pixel further each time, until the page has seen it. Even then a press in the first moments
    of a page's life can be lost without a trace (no mousedown, no contextmenu, no menu: the browser shows its
    menu only after the page has heard the event), so one the page never heard is made again, a few times at
    most, as click_until does for clicks."""
    def step(world, offset):
        window = rig.ready_page(title)
        x, y, width, height = rig.geometry(window)
        before = rig.shown_windows()
        complaints = []
        # Each move goes somewhere new: xdotool's --sync waits long for a move to where the pointer already is.
        for nudge in range(5):
            rig.xdotool("mousemove", "--sync", str(x + width // 2 + nudge), str(y + height // 2), check=True)
            if rig.named(window, "Right click: pointer here", 3.0):
                break
        else:
            complaints.append(f"the page never saw the pointer arrive: it is named {rig.window_name(window)!r}")
        for _ in range(0 if complaints else 5):
            rig.xdotool("click", "3", check=True)
            if rig.named(window, "Right click: heard 1", 3.0):
                break
        else:
            complaints.append(f"the page's listener never heard a right-click: it is named "
                              f"{rig.window_name(window)!r}")
        # A menu shows as the page hears the click, or not at all.
        menus = rig.windows_shown_since(before, 2.0)
        if menus:
            complaints.append(f"a menu showed: windows {sorted(menus)} appeared over the page")
            rig.xdotool("key", "Escape")  # the menu's, so that the next one reaches the checkout
        # Closed either way: a row that already failed ends now rather than at its time limit.
        rig.xdotool("windowfocus", "--sync", window, check=True)
        rig.xdotool("key", "Escape", check=True)
        return complaints
    return step


PAY = "https://checkout.stripe.com/c/pay/cs_test_1"
KEYS = "https://checkout.stripe.com/c/pay/cs_test_keys"
DOWNLOAD = "https://checkout.stripe.com/c/pay/download"
DOWNLOAD_PAGE = "Stripe Checkout: download"
KEYS_PAGE = "Stripe Checkout: keys"
KEYS_WINDOW = r"Stripe Checkout: keys \(ready\)"


def receipt_for(address):
    """The provider's receipt for a form that carried `address` (tests/world/site_pages.py)."""
    return "checkout.stripe.com GET /c/pay/cs_test_keys/receipt?email=" + address.replace("@", "%40") + " document"


# Keyboard roads: a window manager activates and stacks the windows, as on a desktop; the customer only
# presses keys, into whatever window has the keyboard.
KEYBOARD_ROWS = [
    dict(name="keys only: the address typed into the page's first field at once, Enter pays",
         start=KEYS, window_manager=True,
         steps=[keyboard_in_page(KEYS_PAGE), keys_typed("text:first@example.com", "Return")],
         lines=READY_LOADED + [b"COMPLETED"], code=10, asked=[receipt_for("first@example.com")]),
    # Prepared: the view is told it is visible only after the window shows, and a view told it is not takes no
    # focus, so the checkout gives the page the keyboard once the view is visible.
    dict(name="keys only, prepared: the address typed into the page's first field as the window shows, Enter pays",
         start=KEYS, window_manager=True, args=["--prepare-ms", "20000"], address_after=b"READY",
         steps=[keyboard_in_page(KEYS_PAGE), keys_typed("text:prepared@example.com", "Return")],
         lines=READY_LOADED + [b"COMPLETED"], code=10, asked=[receipt_for("prepared@example.com")]),
    # The page keeps the focus on its own while Tab runs through it; past its end the checkout takes it.
    dict(name="keys only: Tab runs through the page to the Close button, Enter closes", start=KEYS,
         window_manager=True,
         steps=[keyboard_in_page(KEYS_PAGE), keys_typed("Tab", "Tab"), keyboard_in_checkout, keys_typed("Return")],
         lines=READY_LOADED + [b"CLOSED"], code=0,
         bridge_says=[r"to-view movefocus 1", r"from-view focusmoved 1 1"], never=["quillmoor.com"]),
    dict(name="keys only: Shift+Tab from the first field reaches the Close button, Space closes", start=KEYS,
         window_manager=True,
         steps=[keyboard_in_page(KEYS_PAGE), keys_typed("shift+Tab"), keyboard_in_checkout, keys_typed("space")],
         lines=READY_LOADED + [b"CLOSED"], code=0,
         bridge_says=[r"to-view movefocus 2", r"from-view focusmoved 2 1"]),
    # From the Close button the focus goes to the page's first element on Tab and to its last on Shift+Tab,
    # whichever had it before: typed there, the address is sent; Space there presses Pay.
    dict(name="keys only: from the Close button Tab reaches the page's first field, Shift+Tab its last element",
         start=KEYS, window_manager=True,
         steps=[keyboard_in_page(KEYS_PAGE), keys_typed("Tab", "Tab"), keyboard_in_checkout, keys_typed("Tab"),
                keyboard_in_page(KEYS_PAGE), keys_typed("text:next@example.com", "shift+Tab"), keyboard_in_checkout,
                keys_typed("shift+Tab"), keyboard_in_page(KEYS_PAGE), keys_typed("space")],
         lines=READY_LOADED + [b"COMPLETED"], code=10, asked=[receipt_for("next@example.com")]),
    dict(name="keys only: another window takes the keyboard and gives it back; typing reaches the page again",
         start=KEYS, window_manager=True,
         steps=[keyboard_in_page(KEYS_PAGE), away_and_back, view_above_checkout(KEYS_WINDOW),
                keyboard_in_page(KEYS_PAGE), keys_typed("text:back@example.com", "Return")],
         lines=READY_LOADED + [b"COMPLETED"], code=10, asked=[receipt_for("back@example.com")]),
    dict(name="keys only: the Close button had the keyboard, another window came and went; it still has it",
         start=KEYS, window_manager=True,
         steps=[keyboard_in_page(KEYS_PAGE), keys_typed("shift+Tab"), keyboard_in_checkout, away_and_back,
                view_above_checkout(KEYS_WINDOW), keyboard_in_checkout, keys_typed("space")],
         lines=READY_LOADED + [b"CLOSED"], code=0),
    # Under a window manager too, Chromium's window has no frame and lies exactly over the view; clicks work.
    # The checkout window brought to the front keeps the view above it; dragged by its title bar, it takes
    # the view along.
    dict(name="under a window manager, the view lies over the checkout at its zoom, above it and along when dragged; "
              "the Close button clicked closes",
         start="https://checkout.stripe.com/c/pay/metrics", window_manager=True,
         steps=[view_over_checkout, away_and_back, view_above_checkout("metrics .*"), drag_title_bar(r"metrics .*"),
                view_over_checkout, close_button], lines=READY_LOADED + [b"CLOSED"], code=0),
    # WebView2 hears of its parent's moves only from the host: a drag by the title bar is told to the view
    # (a move left untold fails every row), and the customer pays after it.
    dict(name="dragged by its title bar, the checkout tells the view where it is; the customer pays",
         start=DOWNLOAD, window_manager=True,
         steps=[drag_title_bar(re.escape(DOWNLOAD_PAGE) + ".*"), move_told,
                click_until(DOWNLOAD_PAGE, 0.75, "checkout.stripe.com GET /c/pay/cs_test_1/complete document")],
         lines=READY_LOADED + [b"COMPLETED"], code=10),
]

# Paying by bank (tests/world/site_pages.py): the provider's page asks its server and sends the customer through
# its redirect address to the partner's hub; the customer picks a bank, logs in and confirms there, each by a
# click, and redirects lead back to the store. Each move of the customer's reaches the checkout as theirs, the
# 302 and 303 hops after a click too, and a script that sets the address within seconds of a click as well (a
# bank that answers in 3 seconds): the bridge says what it told the checkout.
BANK = "https://checkout.stripe.com/c/pay/cs_test_bank"
BANK_PAGE = "Stripe Checkout: pay by bank"
BANK_REDIRECT = "https://hooks.stripe.com/redirect/cs_test_bank"
# The provider's page is laid out in thirds: Pay by bank, a foreign pop-up, a foreign link.
TOP_THIRD, MIDDLE_THIRD, BOTTOM_THIRD = 1 / 6, 1 / 2, 5 / 6


def starting(address, user, redirected):
    """The bridge's line that put a navigation to the checkout: its address (a regular expression), whether the
    customer started it, whether a server redirected it."""
    return rf"to-view starting \d+ {address} {int(user)} {int(redirected)}"


def to_bank(host, at):
    """The customer pays by bank on the provider's page and picks the bank of `host` on the hub (at this
    fraction of its height): the bank's log-in page is asked for."""
    return [click_until(BANK_PAGE, TOP_THIRD, "checkout.stripe.com POST /c/pay/cs_test_bank/confirm empty"),
            click_until("Pick your bank", at, f"{host} GET /login document")]


def paid_by_bank(host, name, at, answered):
    bank = re.escape(f"https://{host}")
    return dict(
        name=f"paid by bank, picked on the hub, logged in and confirmed by clicks: {name} answers {answered}",
        start=BANK,
        steps=to_bank(host, at) + [
            click_until(f"{name}: log in", MIDDLE_THIRD, f"{host} POST /login/session document"),
            click_until(f"{name}: confirm", 0.25, f"{host} POST /confirm/approve empty")],
        lines=READY_LOADED + [b"COMPLETED"], code=10,
        bridge_says=[starting(re.escape(BANK_REDIRECT), True, False),
                     starting(r"https://hub\.example/pick", True, True),
                     starting(bank + "/login", True, False), starting(bank + "/login/session", True, False),
                     starting(bank + "/confirm", True, True),
                     starting(bank + r"/return\?payment=approved", True, False),
                     starting(re.escape(BANK_REDIRECT + "/complete"), True, True),
                     starting(r"https://quillmoor\.com/thanks\?order=7", True, True)])


BANK_ROWS = [
    paid_by_bank("northbank.example", "Northbank", 0.25, "at once"),
    paid_by_bank("slowbank.example", "Slowbank", 0.75, "after 3 s"),
    # Back on the provider's page the excursion is over: the customer's click off it is refused again.
    dict(name="paying by bank cancelled at the bank: back on the provider's page, its foreign link is refused",
         start=BANK,
         steps=to_bank("northbank.example", 0.25) + [
             click_until("Northbank: log in", MIDDLE_THIRD, "northbank.example POST /login/session document"),
             click("Northbank: confirm", 0.75), click(BANK_PAGE, BOTTOM_THIRD)],
         on={b"BLOCKED evil.example": [close_button]},
         lines=READY_LOADED + [b"BLOCKED evil.example", b"CLOSED"], code=0, never=["evil.example"],
         asked_times={"checkout.stripe.com GET /c/pay/cs_test_bank document": 2},
         sent_early=["evil.example GET /steal document"],
         bridge_says=[starting(r"https://checkout\.stripe\.com/c/pay/cs_test_bank", True, False)]),
    # The pop-up's address is judged as nobody's and begins an excursion; opened in place by the view it is the
    # customer's, from the provider's page, and refused. The foreign link clicked next is refused as well,
    # though that excursion has not ended: the page shown is the provider's.
    dict(name="paying by bank: a foreign pop-up, then a foreign link, on the provider's page are refused",
         start=BANK, steps=[click(BANK_PAGE, MIDDLE_THIRD)],
         on={b"BLOCKED evil.example": [click(BANK_PAGE, BOTTOM_THIRD),
                                       waits_for_refusal(r"https://evil\.example/steal"), close_button]},
         lines=READY_LOADED + [b"POPUP evil.example", b"BLOCKED evil.example", b"BLOCKED evil.example", b"CLOSED"],
         code=0, never=["evil.example"],
         sent_early=["evil.example GET /popup document", "evil.example GET /steal document"],
         bridge_says=[starting(r"https://evil\.example/popup", True, False),
                      starting(r"https://evil\.example/steal", True, False)]),
    # On the bank's pages only https:// passes: its old site on plain HTTP is refused.
    dict(name="paying by bank: a plain HTTP link on the bank's log-in page is refused",
         start=BANK, steps=to_bank("northbank.example", 0.25) + [click("Northbank: log in", BOTTOM_THIRD)],
         on={b"BLOCKED scheme": [close_button]},
         lines=READY_LOADED + [b"BLOCKED scheme", b"CLOSED"], code=0, never=["classic.northbank.example"],
         sent_early=["classic.northbank.example GET /login document"],
         bridge_says=[starting(r"http://classic\.northbank\.example/login", True, False)],
         bridge_lacks=[r"to-view source http://classic\.northbank\.example/.*"]),
]

ROWS = [
    dict(name="paid through 3-D Secure: the customer confirms inside the issuer's frame", start=PAY,
         steps=[click_until("Stripe Checkout", 0.25, "checkout.stripe.com GET /c/pay/cs_test_1/3ds document"),
                click_until("Stripe Checkout: authentication", 0.25,
                            "acs.bank.example POST /challenge/confirm iframe")],
         lines=READY_LOADED + [b"COMPLETED"], code=10,
         asked=["acs.bank.example GET /challenge iframe"],
         # The frame's navigations are the page's own: never put to the checkout's decision.
         bridge_lacks=[r"to-view starting \d+ https://acs\.bank\.example/.*"]),
    # The demo scripts/run plays: its "Pay" button lies at 66 to 80 % of the view's height.
    dict(name="the demo checkout: Pay pressed, a form post, the provider's redirect to the store's thanks page",
         start="https://checkout.stripe.com/c/pay/cs_test_demo",
         steps=[click_until("Demo checkout", 0.73, "checkout.stripe.com POST /c/pay/cs_test_demo/pay document")],
         lines=READY_LOADED + [b"COMPLETED"], code=10),
    dict(name="the view lies over the checkout above its footer, at its zoom; the Close button closes",
         start="https://checkout.stripe.com/c/pay/metrics", steps=[view_over_checkout, close_button],
         lines=READY_LOADED + [b"CLOSED"], code=0),
    # Placed by a parent, the checkout window lies elsewhere and is smaller; the view follows it.
    dict(name="over a parent's window, the view still lies over the checkout, at its zoom",
         start="https://checkout.stripe.com/c/pay/metrics", args=["--parent", "100,40,900,700"],
         steps=[view_over_checkout, close_button], lines=READY_LOADED + [b"CLOSED"], code=0),
    # Moved by a window manager (a person dragging it), the checkout window takes the view along.
    dict(name="the view follows the checkout window when it moves",
         start="https://checkout.stripe.com/c/pay/metrics",
         steps=[move_checkout(200, 100), view_over_checkout, close_button], lines=READY_LOADED + [b"CLOSED"],
         code=0),
    # On a screen of 144 DPI the checkout window is half again as large, and so is what the view draws.
    dict(name="at 144 DPI the page is laid out at the DPI's scale times the zoom; Escape closes",
         start="https://checkout.stripe.com/c/pay/width", dpi=144,
         steps=[laid_out_at(144), press("Stripe Checkout: width", "Escape")],
         lines=READY_LOADED + [b"CLOSED"], code=0),
    # Dragged to a monitor of 144 DPI: the window grows half again, and the view follows its new DPI as
    # WebView2's rasterization scale follows the monitor, so the page keeps its width in CSS pixels. At the
    # old scale it would be laid out 1200 CSS pixels wide.
    dict(name="told of a monitor at 144 DPI, the page is laid out again at that scale times the zoom",
         start="https://checkout.stripe.com/c/pay/width", args=["--parent", "100,40,900,700"],
         steps=[laid_out_at(96), told_dpi(144), laid_out_at(144, latest=True),
                press("Stripe Checkout: width", "Escape")],
         lines=READY_LOADED + [b"CLOSED"], code=0),
    # Prepared before the parent has the address: the window and the view stay off the screen while the
    # loading page loads, and show together, the view over the window, once the address has come. WebView2 can
    # leave a view made in a hidden window blank until it is told visible after the window shows, and so does
    # this runtime: a checkout that tells it in another order never shows the page.
    dict(name="prepared: nothing shows until the address comes after READY; then the view shows over the window, "
              "and the customer pays",
         start="https://checkout.stripe.com/c/pay/cs_test_demo", args=["--prepare-ms", "20000"],
         address_after=b"READY", on={b"READY": [nothing_shown, loading_page_loaded, nothing_shown]},
         steps=[view_shown_over_checkout("Demo checkout"),
                click_until("Demo checkout", 0.73, "checkout.stripe.com POST /c/pay/cs_test_demo/pay document")],
         lines=READY_LOADED + [b"COMPLETED"], code=10),
    dict(name="the loading page shows while the start address is on its way",
         start="https://checkout.stripe.com/c/pay/slow", on={b"READY": [loading_page_shown, loading_page_at_zoom]},
         steps=[close_button], lines=READY_LOADED + [b"CLOSED"], code=0),
    dict(name="Escape pressed in the page closes", start=PAY, steps=[press("Stripe Checkout", "Escape")],
         lines=READY_LOADED + [b"CLOSED"], code=0),
    # Only a person's keys reach the checkout: the page's own Escape events are not keys pressed.
    dict(name="a page script's own Escape does not close; the customer goes on",
         start="https://checkout.stripe.com/c/pay/escape-by-script",
         steps=[click("Stripe Checkout: Escape by script", 0.25)],
         lines=READY_LOADED + [b"COMPLETED"], code=10, bridge_lacks=[r"to-view key \d+ 27"]),
    dict(name="Escape typed two cross-origin frames deep closes", start="https://checkout.stripe.com/c/pay/nested",
         steps=[click_until("Stripe Checkout: nested", 0.25, "www.quillmoor.com GET /nest/focused empty"),
                press("Stripe Checkout: nested", "Escape")],
         lines=READY_LOADED + [b"CLOSED"], code=0,
         # The top document hears Escape too when the click misses the frame: the frame two deep must.
         bridge_says=[r"to-view key 0 27", r"key 0 27 heard in session \S+ at depth 2"]),
    # document.open() erases the document's listeners, the bridge's too: they are added again to the document
    # written anew.
    dict(name="Escape in a page written anew by document.open() closes",
         start="https://checkout.stripe.com/c/pay/rewritten",
         steps=[escape_closes(r"Stripe Checkout: rewritten \(ready\)")],
         lines=READY_LOADED + [b"CLOSED"], code=0,
         bridge_says=[r"document opened anew in frame \S+ of \S+: its listeners again",
                      r"key 0 27 heard in session \S+ at depth 0"]),
    # Chromium takes Escape itself to leave full screen, and the page never hears it: Chromium's window does.
    dict(name="Escape in full screen, entered from a click, closes",
         start="https://checkout.stripe.com/c/pay/fullscreen",
         steps=[click_until_named("Stripe Checkout: full screen", 0.25, r"Stripe Checkout: in full screen \(ready\)"),
                escape_closes(r"Stripe Checkout: in full screen \(ready\)")],
         lines=READY_LOADED + [b"CLOSED"], code=0, bridge_says=[r"key 0 27 heard on the x window"]),
    # The issuer's frame runs in a process of its own; a key pressed there is the view's key all the same.
    dict(name="Escape pressed in the issuer's frame closes", start=PAY,
         steps=[click_until("Stripe Checkout", 0.25, "checkout.stripe.com GET /c/pay/cs_test_1/3ds document"),
                click_until("Stripe Checkout: authentication", 0.75, "acs.bank.example GET /challenge/focused empty"),
                press("Stripe Checkout: authentication", "Escape")],
         bridge_says=[r"key 0 27 heard in session \S+ at depth 1"],
         lines=READY_LOADED + [b"CLOSED"], code=0, never=["quillmoor.com"]),
    # Held, the foreign host is never asked; in the Windows timing its document is, and never shows.
    dict(name="a foreign link clicked is refused; the checkout goes on",
         start="https://checkout.stripe.com/c/pay/foreign",
         steps=[click("Stripe Checkout: foreign link", 0.25)],
         on={b"BLOCKED evil.example": [click("Stripe Checkout: foreign link", 0.75)]},
         lines=READY_LOADED + [b"BLOCKED evil.example", b"COMPLETED"], code=10, never=["evil.example"],
         sent_early=["evil.example GET /steal document"]),
    dict(name="a server redirect to the issuer is an excursion, and its script leads back to completion",
         start="https://checkout.stripe.com/c/pay/to-bank", steps=[click("Stripe Checkout: excursions", 0.25)],
         lines=READY_LOADED + [b"COMPLETED"], code=10, asked=["acs.bank.example GET /3ds document"]),
    dict(name="a script redirect to the issuer is an excursion too",
         start="https://checkout.stripe.com/c/pay/to-bank", steps=[click("Stripe Checkout: excursions", 0.75)],
         lines=READY_LOADED + [b"COMPLETED"], code=10, asked=["acs.bank.example GET /3ds document"]),
    dict(name="back to the store unpaid: the cancel hint, then Escape", start=PAY,
         steps=[click("Stripe Checkout", 0.75)], on={b"CANCELHINT": [press("Quillmoor cart", "Escape")]},
         lines=READY_LOADED + [b"CANCELHINT", b"CLOSED"], code=0, asked=["quillmoor.com GET /cart document"]),
    # A pop-up never opens a window: an allowed address opens in the view, once; a foreign one is refused
    # there, and the window Chromium made for it never asks for anything.
    dict(name="a pop-up to the provider opens in the view", start="https://checkout.stripe.com/c/pay/popups",
         steps=[click("Stripe Checkout: pop-ups", 0.25)],
         on={b"POPUP hooks.stripe.com": [click("Stripe help", 0.25)]},
         lines=READY_LOADED + [b"POPUP hooks.stripe.com", b"COMPLETED"], code=10,
         asked_once=["hooks.stripe.com GET /help document"]),
    dict(name="a foreign pop-up from a link with target=_blank is refused and never asked for",
         start="https://checkout.stripe.com/c/pay/popups", steps=[click("Stripe Checkout: pop-ups", 0.75)],
         on={b"BLOCKED evil.example": [press("Stripe Checkout: pop-ups", "Escape")]},
         lines=READY_LOADED + [b"POPUP evil.example", b"BLOCKED evil.example", b"CLOSED"], code=0,
         never=["evil.example"]),
    # A person opening a link in a new window: WebView2 asks about the window, and the checkout opens the
    # address in the view.
    *[dict(name=f"a link to the provider opened in a new window by {means} opens in the view",
           start="https://checkout.stripe.com/c/pay/help-link",
           steps=[click("Stripe Checkout: help link", 0.25, button, held)],
           on={b"POPUP hooks.stripe.com": [click("Stripe help", 0.25)]},
           lines=READY_LOADED + [b"POPUP hooks.stripe.com", b"COMPLETED"], code=10,
           asked_once=["hooks.stripe.com GET /help document"])
      for means, button, held in [("the middle button", "2", ()), ("Ctrl+click", "1", ("ctrl",)),
                                  ("Shift+click", "1", ("shift",))]],
    dict(name="a pop-up from the issuer's cross-origin frame opens in the view",
         start="https://checkout.stripe.com/c/pay/frame-popup", steps=[click("Stripe Checkout: issuer pop-up", 0.25)],
         on={b"POPUP hooks.stripe.com": [click("Stripe help", 0.25)]},
         lines=READY_LOADED + [b"POPUP hooks.stripe.com", b"COMPLETED"], code=10,
         asked_once=["hooks.stripe.com GET /help document"]),
    # The store's service worker answers its thanks page without the network; the checkout must see it all
    # the same.
    dict(name="a thanks page the store's service worker serves completes",
         start="https://quillmoor.com/sw/start", steps=[click("Store with a worker", 0.25)],
         lines=READY_LOADED + [b"COMPLETED"], code=10, asked=["quillmoor.com GET /sw.js serviceworker"]),
    # Back from the first page is the loading page, a data: document the checkout refuses.
    dict(name="Alt+Left on the first page is put to the checkout, which stays",
         start="https://checkout.stripe.com/c/pay/history", steps=[press("Stripe Checkout: history", "alt+Left")],
         on={b"BLOCKED scheme": [click("Stripe Checkout: history", 0.75)]},
         lines=READY_LOADED + [b"BLOCKED scheme", b"COMPLETED"], code=10,
         bridge_says=[r"to-view starting \d+ data:text/html\S* 0 0"]),
    dict(name="the mouse's back button on the first page is put to the checkout, which stays",
         start="https://checkout.stripe.com/c/pay/history", steps=[click("Stripe Checkout: history", 0.25, "8")],
         on={b"BLOCKED scheme": [click("Stripe Checkout: history", 0.75)]},
         lines=READY_LOADED + [b"BLOCKED scheme", b"COMPLETED"], code=10,
         bridge_says=[r"to-view starting \d+ data:text/html\S* 0 0"]),
    # The page's own history.back() there too: no input to hold, and no request either.
    dict(name="the page's own history.back() on the first page is put to the checkout, which stays",
         start="https://checkout.stripe.com/c/pay/history-script",
         steps=[click("Stripe Checkout: back by script", 0.25)],
         on={b"BLOCKED scheme": [click("Stripe Checkout: back by script", 0.75)]},
         lines=READY_LOADED + [b"BLOCKED scheme", b"COMPLETED"], code=10,
         bridge_says=[r"to-view starting \d+ data:text/html\S* 0 0"]),
    # WebView2 reports a move back as not the customer's, so from the provider's page the checkout lets it
    # go back to the issuer as an excursion; it asks for the page again.
    dict(name="Alt+Left after an excursion is put to the checkout as not the customer's",
         start="https://checkout.stripe.com/c/pay/history",
         steps=[click("Stripe Checkout: history", 0.25), click("Bank page", 0.25),
                press("Stripe Checkout: back", "alt+Left"), press("Bank page", "Escape")],
         lines=READY_LOADED + [b"CLOSED"], code=0, asked_times={"acs.bank.example GET /stay document": 2},
         bridge_says=[r"to-view starting \d+ https://acs\.bank\.example/stay 0 0"]),
    # Back to an entry the page pushed is no navigation for WebView2: nothing is put to the checkout. The page
    # then loads that address again: a request the checkout is asked about (the loading page is the view's
    # first navigation, the start the second).
    dict(name="Alt+Left to an entry the page pushed is no navigation; the page's request there is asked",
         start="https://checkout.stripe.com/c/pay/pushed",
         steps=[click("Stripe Checkout: pushed", 0.25), press("Stripe Checkout: step 2", "alt+Left"),
                click("Stripe Checkout: pushed back", 0.75), showing("Stripe Checkout: pushed"), close_button],
         lines=READY_LOADED + [b"CLOSED"], code=0, asked_times={"checkout.stripe.com GET /c/pay/pushed document": 2},
         bridge_says=[r"to-view starting ([3-9]|\d\d+) https://checkout\.stripe\.com/c/pay/pushed 1 0"],
         bridge_lacks=[r"to-view starting \d+ \S+ 0 0"]),
    # A page the provider's speculation rules prefetched would show without a request the checkout is asked
    # about: nothing is loaded ahead, and the link clicked is put to the checkout like any other.
    dict(name="a page the provider's speculation rules would prefetch is asked about when its link is clicked",
         start="https://checkout.stripe.com/c/pay/prefetch",
         steps=[prefetch_time, click("Stripe Checkout: prefetch", 0.25), click("Stripe Checkout: back", 0.75)],
         lines=READY_LOADED + [b"COMPLETED"], code=10,
         asked_once=["checkout.stripe.com GET /c/pay/history-back document"],
         bridge_says=[r"to-view starting \d+ https://checkout\.stripe\.com/c/pay/history-back 1 0"]),
    # A link to a file the browser saves: WebView2 completes that navigation with IsSuccess FALSE and status
    # 9, and the page stays; the checkout goes on to be paid. Nothing is saved anywhere.
    dict(name="a download clicked after the page loaded ends nothing; the customer pays",
         start=DOWNLOAD,
         steps=[click_until(DOWNLOAD_PAGE, 0.25, "checkout.stripe.com GET /c/pay/download/terms.pdf document"),
                waits_for_bridge(r"to-view completed \d+ 0 9"),
                click_until(DOWNLOAD_PAGE, 0.75, "checkout.stripe.com GET /c/pay/cs_test_1/complete document")],
         lines=READY_LOADED + [b"COMPLETED"], code=10, unsaved=["terms.pdf"],
         bridge_says=[r"to-view completed \d+ 0 9"],
         asked_once=["checkout.stripe.com GET /c/pay/download/terms.pdf document"]),
    # Chromium loads a 404 answer as a page; WebView2 reports it as a failure without a network error.
    dict(name="a 404 page ends the checkout", start="https://checkout.stripe.com/c/pay/no-such-session",
         lines=[b"READY", b"FAILCODE unknown", b"LOADFAIL web error 0", b"CLOSED"], code=11),
    # A 5xx answer is a page that loaded, for Chromium and for WebView2 (whose documentation names only 4xx as
    # failing): the customer sees the provider's own page and closes.
    dict(name="a 503 page shows as loaded; the Close button closes",
         start="https://checkout.stripe.com/c/pay/unavailable",
         steps=[showing("Service unavailable"), close_button],
         lines=READY_LOADED + [b"CLOSED"], code=0, asked=["checkout.stripe.com GET /c/pay/unavailable document"]),
    # The checkout turns WebView2's default context menus off: a right-click in the page or in a frame two
    # cross-origin frames deep shows no menu of the browser's (Back, Save as, Inspect...), and the page's own
    # listener still hears it.
    *[dict(name=f"a right-click {where} shows no browser menu; the page hears it and Escape closes",
           start=f"https://checkout.stripe.com/c/pay/{path}", steps=[right_click(title)],
           lines=READY_LOADED + [b"CLOSED"], code=0, bridge_says=[r"from-view contextmenus 0"])
      for where, path, title in [("in the page", "right-click", "Right click"),
                                 ("two cross-origin frames deep", "right-click-nested", "Right click: nested"),
                                 ("in a page written anew by document.open()", "right-click-rewritten",
                                  "Right click")]],
    # The profile lasts from run to run, as WebView2 keeps it in the user data folder the program names: a
    # cookie the provider set in an earlier checkout is sent in the next.
    dict(name="a cookie set in one run is there in the next",
         before=dict(start="https://checkout.stripe.com/c/pay/remember", steps=[showing("Remembered"), close_button],
                     lines=READY_LOADED + [b"CLOSED"], code=0),
         start="https://checkout.stripe.com/c/pay/returning", steps=[showing("Welcome back"), close_button],
         lines=READY_LOADED + [b"CLOSED"], code=0, asked=["checkout.stripe.com GET /c/pay/returning/seen empty"]),
    # The bridge runs `false` for a browser: it ends at once, and the program finds no runtime.
    dict(name="a browser that does not start is no runtime", start=PAY, env={"QUILLMOOR_CHROMIUM": "false"},
         lines=[b"NORUNTIME"], code=14),
    # The handshake fails before the world logs anything, so its log could not tell a page that showed: the
    # lines and the exit code are the oracle.
    dict(name="a certificate nobody trusts", start="https://badcert.stripe.com/c/pay/cs_test_1",
         lines=[b"READY", b"FAILCODE tls", b"LOADFAIL web error 5", b"CLOSED"], code=11),
    # Without DISPLAY the entry point shows everything on an X server of its own.
    dict(name="a host that does not resolve, on the entry point's own X server",
         start="https://nowhere.stripe.com/c/pay/cs_test_1", env={"DISPLAY": ""},
         lines=[b"READY", b"FAILCODE dns", b"LOADFAIL web error 13", b"CLOSED"], code=11),
    dict(name="a host that refuses the connection", start="https://down.stripe.com/c/pay/cs_test_1",
         lines=[b"READY", b"FAILCODE unknown", b"LOADFAIL web error 12", b"CLOSED"], code=11),
]



if __name__ == "__main__":
    # A navigation the checkout refuses is where the Windows timing differs: those rows run in it too.
    sys.exit(main(refusals_in_both_timings(ROWS + KEYBOARD_ROWS + BANK_ROWS)))

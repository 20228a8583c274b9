"""Chromium's process: started with a DevTools pipe on its descriptors 3 and 4, quiet, and never outliving the
bridge that started it."""

import ctypes
import json
import os
import signal
import subprocess
import time

from cdp_pipe import CdpPipe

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


def no_preloading(profile):
    """Pages load nothing ahead: a document a page's speculation rules prefetched is shown without a request
    that pauses in Fetch, so the view would never be asked about it (prerendering DevTools turns off itself).
    The profile's own preference, "preload pages" off, merged into what the profile already keeps."""
    path = os.path.join(profile, "Default", "Preferences")
    try:
        with open(path, encoding="utf-8") as kept:
            preferences = json.load(kept)
    except (OSError, ValueError):
        preferences = {}
    preferences.setdefault("net", {})["network_prediction_options"] = 2  # never
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path + ".part", "w", encoding="utf-8") as out:
        json.dump(preferences, out)
    os.replace(path + ".part", path)


def die_with_parent():
    """Chromium ends with the bridge however the bridge ends, even killed: a browser left behind would hold
    the display and its profile. (PR_SET_PDEATHSIG, kept across exec; its helpers end with it.)"""
    ctypes.CDLL(None, use_errno=True).prctl(1, signal.SIGKILL)


def start(profile, extra_args, first_page, errors_path, on_failure):
    """An app window (the page alone, without tabs or an address bar) on first_page; returns the process and
    its DevTools pipe."""
    os.makedirs(profile, exist_ok=True)
    no_preloading(profile)
    to_browser_r, to_browser_w = os.pipe()
    from_browser_r, from_browser_w = os.pipe()
    args = [CHROMIUM, *QUIET, "--user-data-dir=" + profile, "--window-position=0,0", "--window-size=1,1",
            *extra_args, "--app=" + first_page]
    with open(errors_path, "ab") as errors:
        # The pipe must be Chromium's descriptors 3 and 4. (bash, not sh: dash reads a descriptor of more than
        # one digit as a syntax error, and a caller with many files open gives the pipe such numbers.)
        browser = subprocess.Popen(
            ["bash", "-c", f'exec "$@" 3<&{to_browser_r} 4>&{from_browser_w}', "bash", *args],
            stdin=subprocess.DEVNULL, stdout=errors, stderr=errors, pass_fds=(to_browser_r, from_browser_w),
            start_new_session=True, preexec_fn=die_with_parent)
    os.close(to_browser_r)
    os.close(from_browser_w)
    return browser, CdpPipe(to_browser_w, from_browser_r, on_failure=on_failure)


def close(browser, cdp):
    """Asks Chromium to close, then kills it; none of its helpers outlives the call."""
    if browser.poll() is None:
        try:
            cdp.send("Browser.close")
            browser.wait(timeout=5)
        except (OSError, subprocess.TimeoutExpired):
            pass
        if browser.poll() is None:
            os.killpg(browser.pid, signal.SIGKILL)
            browser.wait()
    end_group(browser.pid)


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

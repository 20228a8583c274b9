"""Where Chromium keeps the view's profile (cookies, storage, cache): one folder for each user data folder the
program names, the same on every run, as WebView2 keeps its profile in that folder's EBWebView.

The program names a Windows folder; the profile lives on the Linux side, under QUILLMOOR_CHROMIUM_PROFILES
(by default ~/.local/share/quillmoor-chromium, or $XDG_DATA_HOME's), in a folder named after it. Windows
folder names ignore case and either slash, so those spellings of one folder give one profile."""

import hashlib
import os
import re


def profiles_root(environ):
    if environ.get("QUILLMOOR_CHROMIUM_PROFILES"):
        return environ["QUILLMOOR_CHROMIUM_PROFILES"]
    data = environ.get("XDG_DATA_HOME") or os.path.join(environ.get("HOME") or "/root", ".local", "share")
    return os.path.join(data, "quillmoor-chromium")


def profile_folder(user_data_folder, environ):
    """The Linux folder for the view's profile, or None when the program named no folder."""
    folder = user_data_folder.strip().replace("/", "\\").rstrip("\\").lower()
    if not folder:
        return None
    # Readable at a glance, and unique by the hash: two folders that read alike once cleaned never share one.
    readable = re.sub(r"[^a-z0-9.-]+", "_", folder).strip("_")[-60:]
    digest = hashlib.sha256(folder.encode("utf-8")).hexdigest()[:16]
    return os.path.join(profiles_root(environ), f"{readable}-{digest}", "EBWebView")

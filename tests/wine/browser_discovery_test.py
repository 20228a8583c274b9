"""How the checkout finds its WebView2 runtime, seen from outside: a recording runtime library of the tests'
own is put where a shipped program may find one (beside the program; registered as the installed Evergreen
runtime) and where it must not (the current directory, the 64-bit registry view), and the library's log says
which entry point was called and with what. The library always refuses, so every row ends with "NORUNTIME".

Arguments: wine-run, the program, the recording library, the parent that drops LOCALAPPDATA, a work folder."""

import os
import shutil
import subprocess
import sys

from checkout_rig import WineSession, check_rows, compare, run_checkout

wine, exe, runtime_dll, no_appdata_parent, work = (os.path.abspath(a) for a in sys.argv[1:6])

PROFILE_TAIL = "\\Quillmoor\\checkout-profile"
CLIENT_STATE = "SOFTWARE\\Microsoft\\EdgeUpdate\\ClientState\\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}"
START = b"https://checkout.stripe.com/c/pay/cs_1\n"

# The registry rows get a prefix of their own: a runtime registered in the build's shared prefix would change
# what every other suite running beside this one sees.
REGISTRY_PREFIX = os.path.join(work, "wineprefix")
registry_session = WineSession(REGISTRY_PREFIX)


def windows_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def wine_tool(args, prefix=None):
    env = dict(os.environ)
    if prefix:
        env["QUILLMOOR_WINEPREFIX"] = prefix
    done = subprocess.run([wine, *args], env=env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                          stderr=subprocess.DEVNULL, timeout=120, start_new_session=True)
    return done.stdout.decode("utf-8", "replace")


def local_app_data():
    out = wine_tool(["cmd.exe", "/c", "echo", "%LOCALAPPDATA%"]).strip()
    assert out and "%" not in out, f"no LOCALAPPDATA in Wine: {out!r}"
    return out


def registry_key(root, view):
    # The 32-bit view of HKLM\SOFTWARE is its Wow6432Node; HKCU\Software is the same in both views.
    if root == "HKLM" and view == 32:
        return "HKLM\\SOFTWARE\\Wow6432Node\\" + CLIENT_STATE[len("SOFTWARE\\"):]
    return root + "\\" + CLIENT_STATE


def clear_registry():
    for root, view in (("HKLM", 32), ("HKLM", 64), ("HKCU", 64)):
        wine_tool(["reg", "delete", registry_key(root, view), "/f"], REGISTRY_PREFIX)


def register(root, view, version_folder):
    wine_tool(["reg", "add", registry_key(root, view), "/v", "EBWebView", "/t", "REG_SZ", "/d",
               windows_path(version_folder), "/f"], REGISTRY_PREFIX)
    shown = wine_tool(["reg", "query", registry_key(root, view), "/v", "EBWebView"], REGISTRY_PREFIX)
    assert windows_path(version_folder) in shown, f"registration did not take: {shown!r}"


def installed_runtime(name):
    """A runtime version folder holding the recording library where the installed runtime's library lives."""
    folder = os.path.join(work, "runtimes", name)
    library = os.path.join(folder, "EBWebView", "x64")
    os.makedirs(library, exist_ok=True)
    shutil.copy(runtime_dll, os.path.join(library, "EmbeddedBrowserWebView.dll"))
    return folder


def empty_runtime(name):
    folder = os.path.join(work, "runtimes", name)
    os.makedirs(folder, exist_ok=True)
    return folder


os.makedirs(work, exist_ok=True)
APPDATA_PROFILE = local_app_data() + PROFILE_TAIL

# Each row: where the library is put, then the log lines expected ({program} and {runtime:<name>} stand for
# the folders the library was loaded from). Every row ends with "NORUNTIME" and 14.
ROWS = [
    dict(name="loader beside the program is asked, with the profile under LOCALAPPDATA", beside=True,
         log=["loader browser=(null) profile=" + APPDATA_PROFILE + " options=null handler=set from={program}"]),
    dict(name="no runtime anywhere: nothing is asked", log=[]),
    dict(name="loader planted in the current directory is never loaded", in_cwd=True, log=[]),
    # The shell's known folder is the same folder LOCALAPPDATA names, never the drive's root.
    dict(name="without LOCALAPPDATA the profile is under the user's known local application data folder",
         beside=True, no_appdata=True,
         log=["loader browser=(null) profile=" + APPDATA_PROFILE + " options=null handler=set from={program}"]),
    dict(name="runtime registered machine-wide in the 32-bit view", registry=[("HKLM", 32, "machine")],
         log=["installed check=1 type=0 profile=" + APPDATA_PROFILE + " options=null handler=set"
              " from={runtime:machine}"]),
    dict(name="runtime registered per user", registry=[("HKCU", 64, "user")],
         log=["installed check=1 type=0 profile=" + APPDATA_PROFILE + " options=null handler=set"
              " from={runtime:user}"]),
    dict(name="machine-wide registration wins over per user",
         registry=[("HKLM", 32, "machine"), ("HKCU", 64, "user")],
         log=["installed check=1 type=0 profile=" + APPDATA_PROFILE + " options=null handler=set"
              " from={runtime:machine}"]),
    dict(name="machine-wide folder without the library falls back to the per-user runtime",
         registry=[("HKLM", 32, "-hollow"), ("HKCU", 64, "user")],
         log=["installed check=1 type=0 profile=" + APPDATA_PROFILE + " options=null handler=set"
              " from={runtime:user}"]),
    dict(name="machine-wide registration in the 64-bit view is not the runtime's",
         registry=[("HKLM", 64, "machine")], log=[]),
    dict(name="loader beside the program wins over a registered runtime", beside=True,
         registry=[("HKLM", 32, "machine")],
         log=["loader browser=(null) profile=" + APPDATA_PROFILE + " options=null handler=set from={program}"]),
    dict(name="library planted in the current directory under the runtime's name is never loaded", in_cwd=True,
         registry=[("HKLM", 32, "-hollow")], log=[]),
]


def slug(text):
    return "".join(c if c.isalnum() else "-" for c in text)[:60]


def run_row(row):
    folder = os.path.join(work, slug(row["name"]))
    shutil.rmtree(folder, ignore_errors=True)
    program_folder = os.path.join(folder, "program")
    cwd = os.path.join(folder, "cwd")
    os.makedirs(program_folder)
    os.makedirs(cwd)
    program = os.path.join(program_folder, "quillmoor-checkout.exe")
    shutil.copy(exe, program)
    if row.get("beside"):
        shutil.copy(runtime_dll, os.path.join(program_folder, "WebView2Loader.dll"))
    if row.get("in_cwd"):
        for name in ("WebView2Loader.dll", "EmbeddedBrowserWebView.dll"):
            shutil.copy(runtime_dll, os.path.join(cwd, name))
    log = os.path.join(folder, "runtime.log")

    env = {"QUILLMOOR_TEST_RUNTIME_LOG": windows_path(log)}
    folders = {"{program}": windows_path(program_folder)}
    registry = row.get("registry")
    if registry is not None:
        env["QUILLMOOR_WINEPREFIX"] = REGISTRY_PREFIX
        clear_registry()
        for root, view, name in registry:
            version_folder = empty_runtime(name) if name.startswith("-") else installed_runtime(name)
            folders["{runtime:" + name + "}"] = windows_path(os.path.join(version_folder, "EBWebView", "x64"))
            register(root, view, version_folder)

    args = [program]
    if row.get("no_appdata"):
        args = [no_appdata_parent, windows_path(program)]
    run = run_checkout(wine, args[0], args[1:], START, env=env, timeout=90, cwd=cwd)
    complaints = compare(run, [b"NORUNTIME"], 14)

    expected_log = []
    for line in row["log"]:
        for placeholder, value in folders.items():
            line = line.replace(placeholder, value)
        expected_log.append(line)
    seen_log = open(log, encoding="utf-8").read().splitlines() if os.path.exists(log) else []
    if seen_log != expected_log:
        complaints.append(f"runtime log {seen_log!r}, expected {expected_log!r}")
    return complaints


check_rows(ROWS, run_row)

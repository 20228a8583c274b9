"""How the checkout finds its WebView2 runtime, seen from outside: a recording runtime library of the tests'
own is put where a shipped program may find one (beside the program; registered as an installed Evergreen
runtime of the stable or a preview channel, per machine or per user) and where it must not (the current
directory, the 64-bit registry view), and the library's log says which entry point was called, with what and
from which folder. The library always refuses, so every row ends with "NORUNTIME".

Arguments: wine-run, the program, the recording library, the parent that drops LOCALAPPDATA, a work folder."""

import os
import shutil
import subprocess
import sys

from checkout_rig import WineSession, check_rows, compare, run_checkout

wine, exe, runtime_dll, no_appdata_parent, work = (os.path.abspath(a) for a in sys.argv[1:6])

PROFILE_TAIL = "\\Quillmoor\\checkout-profile"
CLIENTS = {
    "stable": "{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}",
    "beta": "{2CD8A007-E189-409D-A2C8-9AF4EF3C72AA}",
    "dev": "{0D50BFEC-CD6A-4F9A-964C-C7416E3ACB10}",
    "canary": "{65C35B14-6C1D-4122-AC46-7148CC9D6497}",
}
REGISTER_STANDIN = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts",
                                "register-standin")
# Where scripts/register-standin installs each channel in the prefix.
SCRIPT_FOLDERS = {"stable": "EdgeWebView", "beta": "Edge Beta", "dev": "Edge Dev", "canary": "Edge SxS"}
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
                          stderr=subprocess.PIPE, timeout=120, start_new_session=True)
    out = done.stdout.decode("utf-8", "replace")
    if done.returncode != 0:
        # Whatever the caller then finds missing, the failure itself says why.
        out += f"\n[{args[0]} ended with {done.returncode}: {done.stderr.decode('utf-8', 'replace').strip()}]"
    return out


def local_app_data():
    out = wine_tool(["cmd.exe", "/c", "echo", "%LOCALAPPDATA%"]).strip()
    assert out and "%" not in out, f"no LOCALAPPDATA in Wine: {out!r}"
    return out


def edge_update_key(root, view):
    # The 32-bit view of HKLM\SOFTWARE is its Wow6432Node; HKCU\Software is the same in both views.
    if root == "HKLM":
        return "HKEY_LOCAL_MACHINE\\SOFTWARE\\" + ("Wow6432Node\\" if view == 32 else "") + "Microsoft\\EdgeUpdate"
    return "HKEY_CURRENT_USER\\SOFTWARE\\Microsoft\\EdgeUpdate"


def registry_key(channel, root, view):
    return edge_update_key(root, view) + "\\ClientState\\" + CLIENTS[channel]


def set_registry(entries):
    """Takes every channel's registration away, then registers each (channel, root, view, folder), all in one
    import: a Wine process per key would make the table slow."""
    text = "Windows Registry Editor Version 5.00\r\n"
    for root, view in (("HKLM", 32), ("HKLM", 64), ("HKCU", 64)):
        text += f"\r\n[-{edge_update_key(root, view)}]\r\n"
    for channel, root, view, folder in entries:
        value = folder.replace("\\", "\\\\").replace('"', '\\"')
        text += f'\r\n[{registry_key(channel, root, view)}]\r\n"EBWebView"="{value}"\r\n'
    reg_file = os.path.join(work, "registry.reg")
    with open(reg_file, "w", encoding="ascii", newline="") as out:
        out.write(text)
    wine_tool(["reg", "import", windows_path(reg_file)], REGISTRY_PREFIX)
    for channel, root, view, folder in entries:
        shown = wine_tool(["reg", "query", registry_key(channel, root, view), "/v", "EBWebView"], REGISTRY_PREFIX)
        assert folder in shown, f"registration did not take: {shown!r}"


def register_with_script(channel):
    """Registers the library as the script documented for trying the checkout by hand does; gives the folder
    the library then sits in."""
    done = subprocess.run([REGISTER_STANDIN, "--channel", channel, runtime_dll, REGISTRY_PREFIX],
                          stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=120,
                          start_new_session=True)
    assert done.returncode == 0, f"register-standin --channel {channel}: {done.stdout!r}"
    return ("C:\\Program Files (x86)\\Microsoft\\" + SCRIPT_FOLDERS[channel] +
            "\\Application\\120.0.0.0\\EBWebView\\x64")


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


def registered_folder(name, cwd):
    """The folder a registry entry names, made ready as its name says: "-x" is a folder without the library
    (what an uninstall leaves behind), "!x" a folder that does not exist, "~x" a relative path whose library
    sits below the current directory; any other name a folder holding the library."""
    if name.startswith("-"):
        return windows_path(empty_runtime(name)), None
    if name.startswith("!"):
        return windows_path(os.path.join(work, "runtimes", "missing", name[1:])), None
    if name.startswith("~"):
        library = os.path.join(cwd, name[1:], "EBWebView", "x64")
        os.makedirs(library, exist_ok=True)
        shutil.copy(runtime_dll, os.path.join(library, "EmbeddedBrowserWebView.dll"))
        return name[1:], None
    folder = installed_runtime(name)
    return windows_path(folder), windows_path(os.path.join(folder, "EBWebView", "x64"))


os.makedirs(work, exist_ok=True)
APPDATA_PROFILE = local_app_data() + PROFILE_TAIL

# Each row: where the library is put, then the log lines expected ({program}, {runtime:<name>} and
# {script:<channel>} stand for the folders the library was loaded from). Registry entries are (channel, root,
# registry view, folder name; see registered_folder); "script" registers channels with scripts/register-standin.
# Every row ends with "NORUNTIME" and 14.
LOADER = "loader browser=(null) profile=" + APPDATA_PROFILE + " options=null handler=set from={program}"


def installed(source):
    return "installed check=1 type=0 profile=" + APPDATA_PROFILE + " options=null handler=set from=" + source


ROWS = [
    dict(name="loader beside the program is asked, with the profile under LOCALAPPDATA", beside=True, log=[LOADER]),
    dict(name="no runtime anywhere: nothing is asked", log=[]),
    dict(name="loader planted in the current directory is never loaded", in_cwd=True, log=[]),
    # The shell's known folder is the same folder LOCALAPPDATA names, never the drive's root.
    dict(name="without LOCALAPPDATA the profile is under the user's known local application data folder",
         beside=True, no_appdata=True, log=[LOADER]),
    dict(name="runtime registered machine-wide in the 32-bit view", registry=[("stable", "HKLM", 32, "machine")],
         log=[installed("{runtime:machine}")]),
    dict(name="runtime registered per user", registry=[("stable", "HKCU", 64, "user")],
         log=[installed("{runtime:user}")]),
    dict(name="machine-wide registration wins over per user",
         registry=[("stable", "HKLM", 32, "machine"), ("stable", "HKCU", 64, "user")],
         log=[installed("{runtime:machine}")]),
    dict(name="machine-wide folder without the library falls back to the per-user runtime",
         registry=[("stable", "HKLM", 32, "-hollow"), ("stable", "HKCU", 64, "user")],
         log=[installed("{runtime:user}")]),
    dict(name="machine-wide registration in the 64-bit view is not the runtime's",
         registry=[("stable", "HKLM", 64, "machine")], log=[]),
    dict(name="loader beside the program wins over a registered runtime", beside=True,
         registry=[("stable", "HKLM", 32, "machine")], log=[LOADER]),
    dict(name="library planted in the current directory under the runtime's name is never loaded", in_cwd=True,
         registry=[("stable", "HKLM", 32, "-hollow")], log=[]),
    # The Edge preview channels: found when nothing more stable is, most stable first, the channel before
    # whether it is installed machine-wide or per user.
    dict(name="Beta alone, machine-wide", registry=[("beta", "HKLM", 32, "beta")],
         log=[installed("{runtime:beta}")]),
    dict(name="Dev alone, per user", registry=[("dev", "HKCU", 64, "dev")], log=[installed("{runtime:dev}")]),
    dict(name="Canary alone, machine-wide", registry=[("canary", "HKLM", 32, "canary")],
         log=[installed("{runtime:canary}")]),
    dict(name="Canary alone, per user", registry=[("canary", "HKCU", 64, "canary")],
         log=[installed("{runtime:canary}")]),
    dict(name="stable wins over Beta", registry=[("beta", "HKLM", 32, "beta"), ("stable", "HKLM", 32, "stable")],
         log=[installed("{runtime:stable}")]),
    dict(name="Beta wins over Dev and Canary",
         registry=[("canary", "HKLM", 32, "canary"), ("dev", "HKLM", 32, "dev"), ("beta", "HKLM", 32, "beta")],
         log=[installed("{runtime:beta}")]),
    dict(name="Dev wins over Canary", registry=[("canary", "HKCU", 64, "canary"), ("dev", "HKCU", 64, "dev")],
         log=[installed("{runtime:dev}")]),
    dict(name="stable per user wins over Beta machine-wide",
         registry=[("beta", "HKLM", 32, "beta"), ("stable", "HKCU", 64, "stable")],
         log=[installed("{runtime:stable}")]),
    dict(name="Beta machine-wide wins over Beta per user",
         registry=[("beta", "HKCU", 64, "user"), ("beta", "HKLM", 32, "machine")],
         log=[installed("{runtime:machine}")]),
    dict(name="stable entry naming a folder that does not exist is passed over for Beta",
         registry=[("stable", "HKLM", 32, "!gone"), ("beta", "HKLM", 32, "beta")],
         log=[installed("{runtime:beta}")]),
    dict(name="stable entries without the library, both scopes, are passed over for Dev per user",
         registry=[("stable", "HKLM", 32, "-hollow"), ("stable", "HKCU", 64, "-hollow-user"),
                   ("dev", "HKCU", 64, "dev")],
         log=[installed("{runtime:dev}")]),
    dict(name="Beta entry with a relative folder is never loaded; Canary is asked",
         registry=[("beta", "HKLM", 32, "~relative"), ("canary", "HKLM", 32, "canary")],
         log=[installed("{runtime:canary}")]),
    dict(name="Beta in the 64-bit view is not the runtime's", registry=[("beta", "HKLM", 64, "beta")], log=[]),
    dict(name="register-standin installs Dev where the checkout finds it", script=["dev"],
         log=[installed("{script:dev}")]),
    dict(name="register-standin's stable wins over its Beta", script=["beta", "stable"],
         log=[installed("{script:stable}")]),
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
    if "registry" in row or "script" in row:
        env["QUILLMOOR_WINEPREFIX"] = REGISTRY_PREFIX
        entries = []
        for channel, root, view, name in row.get("registry", []):
            value, loaded_from = registered_folder(name, cwd)
            if loaded_from is not None:
                folders["{runtime:" + name + "}"] = loaded_from
            entries.append((channel, root, view, value))
        set_registry(entries)
        for channel in row.get("script", []):
            folders["{script:" + channel + "}"] = register_with_script(channel)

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

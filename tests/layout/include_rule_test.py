"""The tree's include rule, read from the sources' #include lines.

1. The product's folders include one way, each only from itself and the folders before it:
       report -> words -> state -> policy -> window -> browser -> launch
   and never from standin/, tests/, bench/ or examples/.
2. webview2/webview2.h (the WebView2 ABI, a room of its own that includes nothing of the project) is
   included only by browser/, the two runtimes and the tests that speak WebView2.
3. A product or stand-in file that includes a Windows header or the ABI is a platform file: its name ends in
   _win.cpp or _win.h. Everything else builds without Windows.
4. Each runtime (the stand-in, standin/, and the Chromium-backed one, chromium/) includes only itself and the
   ABI from the project.

The checker first proves on planted files that it catches each kind of fault, then checks the tree.

usage: include_rule_test.py <source folder>"""

import os
import re
import sys

PRODUCT = ["report", "words", "state", "policy", "window", "browser", "launch"]
RUNTIMES = ["standin", "chromium"]
OTHER = RUNTIMES + ["tests", "bench", "examples"]
ABI = "webview2/webview2.h"
ABI_USERS = ("browser/", "standin/", "chromium/", "tests/standin/", "tests/unit/webview2_abi_test.cpp")
WINDOWS_HEADERS = re.compile(
    r"^(windows|objbase|ole2|unknwn|shellapi|shlobj|knownfolders|psapi|winver|eventtoken|commctrl|shcore"
    r"|winsock2|ws2tcpip)\.h$"
    r"|^wrl/", re.IGNORECASE)
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]', re.MULTILINE)
SOURCE = re.compile(r"\.(cpp|h|inc|in)$")


def folder_of(path):
    return path.split("/", 1)[0]


def is_platform_file(path):
    return path == ABI or re.search(r"_win\.(cpp|h)$", path) is not None


def violations(files):
    """files: {path relative to the root: text}. Gives one line per include against the rule."""
    found = []
    for path, text in sorted(files.items()):
        folder = folder_of(path)
        for kind, target in INCLUDE.findall(text):
            where = f"{path}: #include {'<' if kind == '<' else chr(34)}{target}{'>' if kind == '<' else chr(34)}"
            if kind == "<":
                if WINDOWS_HEADERS.search(target) and folder in PRODUCT + RUNTIMES and not is_platform_file(path):
                    found.append(f"{where}: a Windows header in a file that must build without Windows")
                continue
            target_folder = folder_of(target)
            if target == ABI:
                if not path.startswith(ABI_USERS):
                    found.append(f"{where}: the WebView2 ABI outside browser/, the runtimes and their tests")
                elif folder in PRODUCT + RUNTIMES and not is_platform_file(path):
                    found.append(f"{where}: the WebView2 ABI in a file that must build without Windows")
                continue
            if folder == "webview2":
                found.append(f"{where}: the WebView2 ABI includes nothing of the project")
            elif folder == "standin" and target_folder != "standin":
                found.append(f"{where}: the stand-in includes only itself and the WebView2 ABI")
            elif folder == "chromium" and target_folder != "chromium":
                found.append(f"{where}: the Chromium runtime includes only itself and the WebView2 ABI")
            elif folder in PRODUCT:
                if target_folder in OTHER:
                    found.append(f"{where}: the product includes nothing of {target_folder}/")
                elif target_folder in PRODUCT and PRODUCT.index(target_folder) > PRODUCT.index(folder):
                    found.append(f"{where}: {folder}/ comes before {target_folder}/ and may not include it")
    return found


# Each planted tree holds one fault; the checker must name it.
PLANTED = [
    ("policy includes window", {"policy/a.cpp": '#include "window/geometry.h"\n'}, "policy/ comes before window/"),
    ("state includes browser", {"state/s.h": '#include "browser/loading_page.h"\n'}, "state/ comes before browser/"),
    ("window includes browser", {"window/w_win.cpp": '#include "browser/browser_view.h"\n'},
     "window/ comes before browser/"),
    ("report includes launch", {"report/r.cpp": '  #  include "launch/command_line.h"\n'},
     "report/ comes before launch/"),
    ("the words include the state", {"words/words.cpp": '#include "state/checkout_state.h"\n'},
     "words/ comes before state/"),
    ("product includes a test", {"browser/b_win.cpp": '#include "tests/unit/fake_platform.h"\n'},
     "includes nothing of tests/"),
    ("ABI in window", {"window/host_window_win.cpp": '#include "webview2/webview2.h"\n'},
     "the WebView2 ABI outside"),
    ("ABI in bench", {"bench/floor_win.cpp": '#include "webview2/webview2.h"\n'}, "the WebView2 ABI outside"),
    ("ABI in a window test", {"tests/probe/inside.cpp": '#include "webview2/webview2.h"\n'},
     "the WebView2 ABI outside"),
    ("ABI in a pure browser header", {"browser/events.h": '#include "webview2/webview2.h"\n'},
     "must build without Windows"),
    ("windows.h in a pure file", {"policy/navigation.cpp": "#include <windows.h>\n"}, "must build without Windows"),
    ("windows.h in a pure header", {"window/host_window.h": "#include <Windows.h>\n"}, "must build without Windows"),
    ("objbase.h in a pure stand-in file", {"standin/scenario.cpp": "#include <objbase.h>\n"},
     "must build without Windows"),
    ("stand-in includes the product", {"standin/view_win.cpp": '#include "policy/address.h"\n'},
     "the stand-in includes only itself"),
    ("Chromium runtime includes the product", {"chromium/view_win.cpp": '#include "browser/browser_view.h"\n'},
     "the Chromium runtime includes only itself"),
    ("Chromium runtime includes the stand-in", {"chromium/link_win.cpp": '#include "standin/queue_win.h"\n'},
     "the Chromium runtime includes only itself"),
    ("winsock2.h in a pure Chromium runtime file", {"chromium/wire.cpp": "#include <winsock2.h>\n"},
     "must build without Windows"),
    ("the ABI in a pure Chromium runtime header", {"chromium/wire.h": '#include "webview2/webview2.h"\n'},
     "must build without Windows"),
    ("the ABI includes the product", {"webview2/webview2.h": '#include "report/status.h"\n'},
     "the WebView2 ABI includes nothing of the project"),
    ("product includes the Chromium runtime", {"browser/b_win.cpp": '#include "chromium/view_win.h"\n'},
     "includes nothing of chromium/"),
]

# Trees that keep the rule; the checker must find nothing in them.
ALLOWED = [
    ("launch includes every folder", {"launch/main_win.cpp": "".join(
        f'#include "{f}/x.h"\n' for f in PRODUCT) + "#include <windows.h>\n"}),
    ("browser includes window and state", {"browser/v_win.cpp": '#include "window/host_window.h"\n'
                                           '#include "state/checkout_state.h"\n#include "webview2/webview2.h"\n'}),
    ("a generated header of policy", {"policy/address.cpp": '#include "policy/host_settings.h"\n'}),
    ("the state and the window read the words", {"state/checkout_state.h": '#include "words/words.h"\n',
                                                 "window/host_window_win.cpp": '#include "words/words.h"\n'}),
    ("the ABI in the stand-in and its tests", {"standin/view_win.h": '#include "webview2/webview2.h"\n',
                                               "tests/standin/host_win.cpp": '#include "webview2/webview2.h"\n',
                                               "tests/unit/webview2_abi_test.cpp": '#include "webview2/webview2.h"\n'}),
    ("the ABI and itself in the Chromium runtime", {"chromium/view_win.h": '#include "webview2/webview2.h"\n'
                                                    '#include "chromium/link_win.h"\n#include <windows.h>\n'}),
    ("tests include anything but the ABI", {"tests/unit/t.cpp": '#include "launch/command_line.h"\n'
                                            '#include "window/geometry.h"\n#include <windows.h>\n'}),
]


def read_tree(root):
    files = {}
    for top in ["webview2"] + PRODUCT + OTHER:
        for folder, dirs, names in os.walk(os.path.join(root, top)):
            dirs[:] = [d for d in dirs if d not in ("node_modules", "corpus")]
            for name in names:
                if SOURCE.search(name):
                    path = os.path.join(folder, name)
                    with open(path, encoding="utf-8", errors="replace") as f:
                        files[os.path.relpath(path, root).replace(os.sep, "/")] = f.read()
    return files


def main():
    failed = 0
    for name, files, expected in PLANTED:
        found = violations(files)
        if len(found) != 1 or expected not in found[0]:
            print(f"FAIL planted '{name}': expected one line with '{expected}', got {found}")
            failed += 1
    for name, files in ALLOWED:
        found = violations(files)
        if found:
            print(f"FAIL allowed '{name}': {found}")
            failed += 1

    tree = read_tree(sys.argv[1])
    if not any(path.startswith("launch/") for path in tree):
        print(f"FAIL no product sources found under {sys.argv[1]}")
        failed += 1
    for line in violations(tree):
        print(f"FAIL {line}")
        failed += 1
    print(f"{len(PLANTED) + len(ALLOWED)} planted trees and {len(tree)} files checked, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())

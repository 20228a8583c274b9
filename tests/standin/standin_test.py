"""The stand-in WebView2 runtime on its own, driven by tests/standin/standin_host_win.cpp under Wine.

Each row gives a scenario, the host's options, and what must be seen: `said` lines in the host's output and
`traced` lines in the stand-in's trace, each list in its order (other lines may come between), `never` lines
that must appear in neither, and `end` the exact set of lines the end-of-process report must hold. A '*' in a
line stands for any text.

usage: standin_test.py <wine-run> <standin_host.exe> <WebView2Loader.dll>"""

import fnmatch
import os
import sys
import tempfile

from checkout_rig import check_rows, run_checkout, with_wine_said

WINE, HOST, DLL = sys.argv[1:4]

LOAD = ["--step", "navigate:https://shop.test/a"]
REDIRECT = "web https://a.test/* redirect https://b.test/landing\n"
DATA_PREFIX = "data:text/html;charset=utf-8;base64,"
FOCUS_PAGE = ("field https://shop.test/a https://shop.test/sent?q=\n"
              "link https://shop.test/a https://shop.test/terms Terms\n")

ROWS = [
    {"name": "a page loads; every callback comes after the call that caused it",
     "args": LOAD + ["--until", "completed"],
     "said": ["export returned hr=0x00000000", "environment hr=0x00000000 environment=set",
              "create controller returned hr=0x00000000", "controller hr=0x00000000 controller=set",
              "navigate returned hr=0x00000000",
              "starting uri=https://shop.test/a user=1 redirected=0 source=about:blank",
              "completed success=1 status=0 source=https://shop.test/a"],
     "traced": ["scenario (default)",
                "call Loader.CreateCoreWebView2EnvironmentWithOptions browserFolder=(null) "
                "userDataFolder=C:\\profile options=(null) handler=set apartment=sta",
                "attempt Environment number=1 outcome=ok",
                "return Loader.CreateCoreWebView2EnvironmentWithOptions result=0x00000000",
                "event EnvironmentCompleted result=0x00000000 environment=set",
                "call Environment.CreateCoreWebView2Controller hwnd=0x*",
                "attempt Controller number=1 outcome=ok",
                "event ControllerCompleted result=0x00000000 controller=set",
                "call Controller.put_Bounds left=0 top=0 right=400 bottom=300",
                "call Controller.put_ZoomFactor zoom=0.7",
                "call Settings.put_AreHostObjectsAllowed value=0",
                "call Settings.put_IsWebMessageEnabled value=0",
                "call Settings.put_AreDefaultContextMenusEnabled value=0",
                "call WebView.Navigate uri=https://shop.test/a",
                "event NavigationStarting id=1 uri=https://shop.test/a user=1 redirected=0",
                "call WebView.get_Source result=about:blank",
                "event SourceChanged uri=https://shop.test/a",
                "event NavigationCompleted id=1 uri=https://shop.test/a success=1 status=0"],
     "never": ["*notimpl*"]},
    {"name": "completion handlers are released after their one call, event handlers when the view goes",
     "args": LOAD + ["--until", "completed"],
     "said": ["environment hr=0x00000000 environment=set", "handler EnvironmentCompleted destroyed",
              "controller hr=0x00000000 controller=set", "registered NavigationStarting hr=0x00000000 others=1",
              "handler ControllerCompleted destroyed",
              "completed success=1 status=0 source=https://shop.test/a", "handler NavigationStarting destroyed",
              "done"],
     "traced": ["handler EnvironmentCompletedHandler taken refs=2", "handler EnvironmentCompletedHandler dropped refs=0",
                "handler ControllerCompletedHandler dropped refs=0", "final Controller", "final WebView", "end"],
     "end": []},
    {"name": "what the program still holds at its end is reported with its counts",
     "args": LOAD + ["--until", "completed", "--keep"],
     "said": ["done"],
     # The controller holds its web view as the real one does, so the view counts the program's and its own.
     "end": ["alive Controller refs=1", "alive WebView refs=2", "alive Settings refs=1",
             "held AcceleratorKeyPressedHandler refs=1", "held NavigationStartingHandler refs=1",
             "held NewWindowRequestedHandler refs=1", "held NavigationCompletedHandler refs=1",
             "held ProcessFailedHandler refs=1"]},
    {"name": "the user data folder is created with its parents",
     "args": ["--profile", "{folder}/profile/Quillmoor/checkout-profile"] + LOAD + ["--until", "completed"],
     "traced": ["call Loader.CreateCoreWebView2EnvironmentWithOptions browserFolder=(null) "
                "userDataFolder=Z:\\*\\profile\\Quillmoor\\checkout-profile options=(null) handler=set apartment=sta"],
     "folders": ["profile/Quillmoor/checkout-profile"]},
    {"name": "the installed runtime's export works the same",
     "args": ["--internal"] + LOAD + ["--until", "completed"],
     "said": ["export returned hr=0x00000000", "completed success=1 status=0 source=https://shop.test/a"],
     "traced": ["call Runtime.CreateWebViewEnvironmentWithOptionsInternal checkRunningInstance=0 runtimeType=0 "
                "userDataFolder=C:\\profile options=(null) handler=set apartment=sta",
                "return Runtime.CreateWebViewEnvironmentWithOptionsInternal result=0x00000000"]},
    {"name": "a cancelled navigation completes with status 14 and leaves the source",
     "args": LOAD + ["--cancel", "https://shop.test/a", "--until", "completed"],
     "said": ["starting uri=https://shop.test/a user=1 redirected=0 source=about:blank",
              "completed success=0 status=14 source=about:blank"],
     "traced": ["call NavigationStartingArgs.put_Cancel value=1", "event NavigationCanceled id=1",
                "event NavigationCompleted id=1 uri=https://shop.test/a success=0 status=14"],
     "never": ["event SourceChanged uri=https://shop.test/a"]},
    {"name": "a redirect starts again for its target, marked redirected, while the old page is shown",
     "scenario": REDIRECT,
     "args": ["--step", "navigate:https://a.test/pay", "--until", "completed"],
     "said": ["starting uri=https://a.test/pay user=1 redirected=0 source=about:blank",
              "starting uri=https://b.test/landing user=1 redirected=1 source=about:blank",
              "completed success=1 status=0 source=https://b.test/landing"]},
    {"name": "a cancelled redirect completes with status 14",
     "scenario": REDIRECT,
     "args": ["--step", "navigate:https://a.test/pay", "--cancel", "https://b.test/", "--until", "completed"],
     "said": ["starting uri=https://b.test/landing user=1 redirected=1 source=about:blank",
              "completed success=0 status=14 source=about:blank"]},
    {"name": "an endless redirect fails with status 15",
     "scenario": "web https://loop.test/a redirect https://loop.test/a\n",
     "args": ["--step", "navigate:https://loop.test/a", "--until", "completed"],
     "said": ["starting uri=https://loop.test/a user=1 redirected=1 source=about:blank",
              "completed success=0 status=15 source=about:blank"]},
    {"name": "a navigation started while another is under way aborts that one with status 14",
     "args": LOAD + ["--interrupt", "https://shop.test/a", "https://shop.test/b", "--until", "completed", "--count", "2"],
     # The new navigation starts first; the old one is aborted then, as in the real runtime.
     "said": ["starting uri=https://shop.test/a user=1 redirected=0 source=about:blank", "navigate returned hr=0x00000000",
              "starting uri=https://shop.test/b user=1 redirected=0 source=about:blank",
              "completed success=0 status=14 source=about:blank",
              "completed success=1 status=0 source=https://shop.test/b"],
     "never": ["event SourceChanged uri=https://shop.test/a"]},
    {"name": "a failing address completes with its status and leaves the source",
     "scenario": "web https://down.test/* fail 13\n",
     "args": LOAD + ["--step", "navigate:https://down.test/x", "--until", "completed", "--count", "2"],
     "said": ["completed success=1 status=0 source=https://shop.test/a",
              "starting uri=https://down.test/x user=1 redirected=0 source=https://shop.test/a",
              "completed success=0 status=13 source=https://shop.test/a"]},
    {"name": "a 4xx page shows but completes unsuccessfully without a network error; other codes succeed",
     "scenario": "web https://shop.test/gone http 404\nweb https://shop.test/moved http 500\n",
     "args": ["--step", "navigate:https://shop.test/gone", "--step", "navigate:https://shop.test/moved",
              "--until", "completed", "--count", "2"],
     "said": ["completed success=0 status=0 source=https://shop.test/gone",
              "completed success=1 status=0 source=https://shop.test/moved"]},
    {"name": "the default rule fails what no rule names, but never the document or about:blank",
     "scenario": "# everything else is unreachable\ndefault fail 6\n",
     "args": ["--step", "string:<p>hi</p>", "--step", "navigate:about:blank", "--step", "navigate:https://x.test/",
              "--until", "completed", "--count", "3"],
     "said": ["completed success=1 status=0 source=about:blank", "completed success=1 status=0 source=about:blank",
              "completed success=0 status=6 source=about:blank"]},
    {"name": "a document navigates to a data address and then shows about:blank",
     "args": LOAD + ["--step", "string:<p>hi</p>", "--until", "completed", "--count", "2"],
     "said": ["completed success=1 status=0 source=https://shop.test/a", "string returned hr=0x00000000",
              f"starting uri={DATA_PREFIX}PHA+aGk8L3A+ user=1 redirected=0 source=https://shop.test/a",
              "completed success=1 status=0 source=about:blank"],
     "traced": ["call WebView.NavigateToString length=9", "event SourceChanged uri=about:blank"]},
    {"name": "API navigations can be scripted as not user initiated",
     "scenario": "api-navigation script\n",
     "args": LOAD + ["--until", "completed"],
     "said": ["starting uri=https://shop.test/a user=0 redirected=0 source=about:blank"]},
    {"name": "a page's scripted click is user initiated, its script navigation is not",
     "scenario": "on https://shop.test/a after 5 click https://shop.test/b\n"
                 "on https://shop.test/b after 0 script https://shop.test/c\n",
     "args": LOAD + ["--until", "completed", "--count", "3"],
     "said": ["starting uri=https://shop.test/b user=1 redirected=0 source=https://shop.test/a",
              "completed success=1 status=0 source=https://shop.test/b",
              "starting uri=https://shop.test/c user=0 redirected=0 source=https://shop.test/b",
              "completed success=1 status=0 source=https://shop.test/c"],
     "traced": ["event Click uri=https://shop.test/b", "event ScriptNavigation uri=https://shop.test/c"]},
    # The keyboard focus: a page of a field and a link; Tab on the link leaves the page.
    {"name": "Tab past the page's last element asks the host, which takes the focus; PROGRAMMATIC gives it back",
     "scenario": FOCUS_PAGE,
     "args": LOAD + ["--tab-out", "handled", "--host-button", "--until", "focus given back"],
     "said": ["registered MoveFocusRequested hr=0x00000000 others=1",
              "focus before Tab Button:Terms",
              "move focus requested reason=1 focus=Button:Terms sender=controller",
              "focus after Tab Button:Host button",
              "focus given back Button:Terms"],
     "traced": ["call Controller.add_MoveFocusRequested handler=set",
                "call Controller.MoveFocus reason=2",
                "event MoveFocusRequested reason=1",
                "call MoveFocusRequestedArgs.put_Handled value=1",
                "call Controller.MoveFocus reason=0"],
     "never": ["event MoveFocusDefault*"]},
    {"name": "unhandled, the focus goes to the app's own tab stop",
     "scenario": FOCUS_PAGE,
     "args": LOAD + ["--tab-out", "unhandled", "--host-button", "--until", "focus given back"],
     "said": ["move focus requested reason=1 focus=Button:Terms sender=controller",
              "focus after Tab Button:Host button"],
     "traced": ["event MoveFocusRequested reason=1", "event MoveFocusDefault to=Button:Host button"]},
    {"name": "unhandled, with no other tab stop in the app, the focus cycles within the page",
     "scenario": FOCUS_PAGE,
     "args": LOAD + ["--tab-out", "unhandled", "--until", "focus given back"],
     "said": ["focus after Tab Edit:", "focus given back Edit:"],
     "traced": ["event MoveFocusRequested reason=1", "event MoveFocusDefault to=page"]},
    {"name": "an unhandled pop-up opens a window",
     "scenario": "on https://shop.test/* after 10 popup https://pop.test/p\n",
     "args": LOAD + ["--until", "newwindow"],
     "said": ["completed success=1 status=0 source=https://shop.test/a", "newwindow uri=https://pop.test/p"],
     "traced": ["event NewWindowRequested uri=https://pop.test/p", "event WindowOpened uri=https://pop.test/p"]},
    {"name": "a handled pop-up opens nothing",
     "scenario": "on https://shop.test/* after 10 popup https://pop.test/p\n",
     "args": LOAD + ["--handle-popups", "--until", "newwindow"],
     "traced": ["event NewWindowRequested uri=https://pop.test/p", "call NewWindowRequestedArgs.put_Handled value=1"],
     "never": ["event WindowOpened*"]},
    {"name": "a scripted key press reaches the key handler with the controller as sender",
     "scenario": "on https://shop.test/a after 0 key syskeydown 27\n",
     "args": LOAD + ["--until", "key"],
     "said": ["key kind=2 vk=27 sender=controller"],
     "traced": ["event AcceleratorKeyPressed kind=2 key=27"]},
    {"name": "Escape in the view is an accelerator key, a letter is not",
     "args": LOAD + ["--post-keys", "--until", "key", "--count", "2"],
     "said": ["keys posted", "key kind=0 vk=27 sender=controller", "key kind=1 vk=27 sender=controller"],
     "never": ["key kind=0 vk=65*"]},
    {"name": "a link button pressed by a person is a user-initiated navigation",
     "scenario": "link https://shop.test/a https://shop.test/pay Pay now\n",
     "args": LOAD + ["--press-button", "--until", "completed", "--count", "2"],
     "said": ["button pressed", "starting uri=https://shop.test/pay user=1 redirected=0 source=https://shop.test/a",
              "completed success=1 status=0 source=https://shop.test/pay"],
     "traced": ["event LinkPressed uri=https://shop.test/pay"]},
    {"name": "a process failure whose kind cannot be read: the getter fails and writes nothing",
     "scenario": "on https://shop.test/a after 0 process-failed unreadable\n",
     "args": LOAD + ["--until", "processfailed"],
     "said": ["completed success=1 status=0 source=https://shop.test/a",
              "processfailed kind=-1 hr=0x80004005 sender=webview"],
     "traced": ["event ProcessFailed kind=(unreadable)",
                "call ProcessFailedArgs.get_ProcessFailedKind result=(failed)"]},
    {"name": "a page whose server never answers is aborted by the page's next navigation",
     "scenario": "web https://slow.test/* pending\non https://shop.test/a after 0 script https://slow.test/x\n"
                 "on https://shop.test/a after 300 script https://shop.test/b\n",
     "args": LOAD + ["--until", "completed", "--count", "3"],
     "said": ["completed success=1 status=0 source=https://shop.test/a",
              "starting uri=https://slow.test/x user=0 redirected=0 source=https://shop.test/a",
              "starting uri=https://shop.test/b user=0 redirected=0 source=https://shop.test/a",
              "completed success=0 status=14 source=https://shop.test/a",
              "completed success=1 status=0 source=https://shop.test/b"],
     "never": ["event SourceChanged uri=https://slow.test/x"]},
    {"name": "a page whose server never answers, left for another navigation inside its NavigationStarting",
     "scenario": "web https://slow.test/* pending\n",
     "args": ["--step", "navigate:https://slow.test/x", "--interrupt", "https://slow.test/", "https://shop.test/b",
              "--until", "completed", "--count", "2"],
     "said": ["starting uri=https://slow.test/x user=1 redirected=0 source=about:blank",
              "starting uri=https://shop.test/b user=1 redirected=0 source=about:blank",
              "completed success=0 status=14 source=about:blank",
              "completed success=1 status=0 source=https://shop.test/b"]},
    {"name": "a default cannot wait for ever",
     "scenario": "default pending\n",
     "args": LOAD,
     "exit": 99,
     "traced": ["error scenario * line 1: a default can only load or fail"]},
    {"name": "a scenario with an unknown process failure kind stops the process",
     "scenario": "on https://shop.test/a after 0 process-failed renderer-gone\n",
     "args": LOAD,
     "exit": 99,
     "traced": ["error scenario * line 1: not a process failure kind: renderer-gone"]},
    {"name": "an environment refused at once",
     "scenario": "environment refuse 0x80070002\n",
     "args": LOAD,
     "said": ["export returned hr=0x80070002", "done"],
     "never": ["environment hr=*", "handler EnvironmentCompletedHandler taken*"],
     "end": []},
    {"name": "an environment completing with a failure",
     "scenario": "environment fail 0x80004005\n",
     "args": LOAD,
     "said": ["export returned hr=0x00000000", "environment hr=0x80004005 environment=null",
              "handler EnvironmentCompleted destroyed"]},
    {"name": "an environment completing with no object",
     "scenario": "environment null\n",
     "args": LOAD,
     "said": ["export returned hr=0x00000000", "environment hr=0x00000000 environment=null"]},
    {"name": "a controller refused at once",
     "scenario": "controller refuse 0x80004005\n",
     "args": LOAD,
     "said": ["create controller returned hr=0x80004005", "done"],
     "never": ["controller hr=*"]},
    {"name": "a controller completing with a failure",
     "scenario": "controller fail -2147024891\n",
     "args": LOAD,
     "said": ["create controller returned hr=0x00000000", "controller hr=0x80070005 controller=null",
              "handler ControllerCompleted destroyed"]},
    {"name": "a controller that never completes holds its handler to the end",
     "scenario": "controller pending\n",
     "args": LOAD + ["--until", "create controller returned"],
     "said": ["create controller returned hr=0x00000000"],
     "never": ["controller hr=*"],
     "traced": ["handler ControllerCompletedHandler taken refs=*", "held ControllerCompletedHandler refs=*"]},
    {"name": "a controller completing with no object",
     "scenario": "controller null\n",
     "args": LOAD,
     "said": ["create controller returned hr=0x00000000", "controller hr=0x00000000 controller=null"]},
    # A runtime that fails a few times and then works: the count is the process's, across environments.
    {"name": "a controller failing twice is created at the third attempt, from a new environment",
     "scenario": "controller fail 0x800700AA 2\n",
     "args": LOAD + ["--retry", "5", "--until", "completed"],
     "said": ["controller hr=0x800700AA controller=null", "asking again",
              "controller hr=0x800700AA controller=null", "asking again",
              "controller hr=0x00000000 controller=set", "completed success=1 status=0 source=https://shop.test/a"],
     "traced": ["attempt Environment number=1 outcome=ok",
                "attempt Controller number=1 outcome=fail result=0x800700AA",
                "event ControllerCompleted result=0x800700AA controller=(null)",
                "attempt Environment number=2 outcome=ok",
                "attempt Controller number=2 outcome=fail result=0x800700AA",
                "attempt Environment number=3 outcome=ok",
                "attempt Controller number=3 outcome=ok",
                "event ControllerCompleted result=0x00000000 controller=set"],
     "never": ["attempt * number=4 *"]},
    {"name": "without a count a controller fails at every attempt",
     "scenario": "controller fail 0x80004005\n",
     "args": LOAD + ["--retry", "3"],
     "said": ["controller hr=0x80004005 controller=null"] * 4 + ["done"],
     "traced": [f"attempt Controller number={n} outcome=fail result=0x80004005" for n in range(1, 5)],
     "never": ["controller hr=0x00000000*", "attempt Controller number=5 *"]},
    {"name": "a controller refused once is created at the next attempt",
     "scenario": "controller refuse 0x80004005 1\n",
     "args": LOAD + ["--retry", "1", "--until", "completed"],
     "said": ["create controller returned hr=0x80004005", "asking again", "create controller returned hr=0x00000000",
              "controller hr=0x00000000 controller=set", "completed success=1 status=0 source=https://shop.test/a"],
     "traced": ["attempt Controller number=1 outcome=refuse result=0x80004005", "attempt Controller number=2 outcome=ok"],
     "never": ["controller hr=0x80004005*"]},
    {"name": "an environment refused once is created at the next call of the export",
     "scenario": "environment refuse 0x80070002 1\n",
     "args": LOAD + ["--retry", "1", "--until", "completed"],
     "said": ["export returned hr=0x80070002", "asking again", "export returned hr=0x00000000",
              "environment hr=0x00000000 environment=set", "completed success=1 status=0 source=https://shop.test/a"],
     "traced": ["attempt Environment number=1 outcome=refuse result=0x80070002",
                "return Loader.CreateCoreWebView2EnvironmentWithOptions result=0x80070002",
                "attempt Environment number=2 outcome=ok",
                "return Loader.CreateCoreWebView2EnvironmentWithOptions result=0x00000000"]},
    # Each hop counts its own attempts: the environment's failure is not one of the controller's.
    {"name": "an environment failing once and a controller without an object once, each counted on its own",
     "scenario": "environment fail 0x80004005 1\ncontroller null 1\n",
     "args": LOAD + ["--retry", "2", "--until", "completed"],
     "said": ["environment hr=0x80004005 environment=null", "asking again",
              "environment hr=0x00000000 environment=set", "controller hr=0x00000000 controller=null", "asking again",
              "environment hr=0x00000000 environment=set", "controller hr=0x00000000 controller=set",
              "completed success=1 status=0 source=https://shop.test/a"],
     "traced": ["attempt Environment number=1 outcome=fail result=0x80004005",
                "attempt Environment number=2 outcome=ok", "attempt Controller number=1 outcome=null",
                "attempt Environment number=3 outcome=ok", "attempt Controller number=2 outcome=ok"]},
    # A link to a file: the navigation starts, then completes as Windows reports a download, and the page
    # stays with everything on it (its later script still runs, within 5 s of the click: the customer's move).
    {"name": "a link to a download: status 9, the page and its actions stay",
     "scenario": "web https://shop.test/receipt.pdf download\n"
                 "link https://shop.test/a https://shop.test/receipt.pdf Receipt\n"
                 "on https://shop.test/a after 300 script https://shop.test/b\n",
     "args": LOAD + ["--press-button", "--until", "completed", "--count", "3"],
     "said": ["completed success=1 status=0 source=https://shop.test/a", "button pressed",
              "starting uri=https://shop.test/receipt.pdf user=1 redirected=0 source=https://shop.test/a",
              "completed success=0 status=9 source=https://shop.test/a",
              "starting uri=https://shop.test/b user=1 redirected=0 source=https://shop.test/a",
              "completed success=1 status=0 source=https://shop.test/b"],
     "traced": ["event LinkPressed uri=https://shop.test/receipt.pdf",
                "event NavigationStarting id=2 uri=https://shop.test/receipt.pdf user=1 redirected=0",
                "event Download uri=https://shop.test/receipt.pdf",
                "event NavigationCompleted id=2 uri=https://shop.test/receipt.pdf success=0 status=9"],
     "never": ["event SourceChanged uri=https://shop.test/receipt.pdf", "event ActionDropped*"]},
    {"name": "a scenario that cannot be read stops the process",
     "scenario": "web https://x.test/ load at once\n",
     "args": LOAD,
     "exit": 99,
     "traced": ["error scenario * line 1: expected: load | pending | download | http <code> | redirect <address> | "
                "fail <status>"],
     "never": ["export returned*"]},
    {"name": "a scenario with an unknown statement stops the process, naming its line",
     "scenario": "# fine\nenvironment ok\nweb https://x.test/ load\nwebb https://x.test/ load\n",
     "args": LOAD,
     "exit": 99,
     "traced": ["error scenario * line 4: unknown keyword: webb"]},
    {"name": "a scenario with an HTTP status out of range stops the process",
     "scenario": "web https://x.test/ http 600\n",
     "args": LOAD,
     "exit": 99,
     "traced": ["error scenario * line 1: not an HTTP status: 600"]},
    {"name": "a scenario with a malformed HRESULT stops the process",
     "scenario": "environment refuse 0x8007000G\n",
     "args": LOAD,
     "exit": 99,
     "traced": ["error scenario * line 1: not an HRESULT: 0x8007000G"]},
]

# Chromium's transient activation: a page's script navigation is the customer's while under 5 s have passed
# since their last click on that page, by the clock. A press asks the server, whose answer (a redirect here)
# comes at once, after 3 s or after 5.5 s; a redirect keeps the flag on both hops.
ROWS += [
    {"name": f"a press answered after {ms} ms: the script's navigation user={flag}, on both hops of its redirect",
     "scenario": REDIRECT + f"on https://shop.test/a after 0 press https://a.test/pay server {ms}\n",
     "args": LOAD + ["--until", "completed", "--count", "2"],
     "said": ["completed success=1 status=0 source=https://shop.test/a",
              f"starting uri=https://a.test/pay user={flag} redirected=0 source=https://shop.test/a",
              f"starting uri=https://b.test/landing user={flag} redirected=1 source=https://shop.test/a",
              "completed success=1 status=0 source=https://b.test/landing"],
     "traced": [f"event Press uri=https://a.test/pay server={ms}", "event ServerAnswered uri=https://a.test/pay *",
                "event ScriptNavigation uri=https://a.test/pay",
                f"event NavigationStarting id=2 uri=https://a.test/pay user={flag} redirected=0"]}
    for ms, flag in ((0, 1), (3000, 1), (5500, 0))]
ROWS += [
    # A click the host refused leaves the page, and its activation, where they were; the next page has none.
    {"name": "after a refused click the page's script is the customer's; the next page's script is not",
     "scenario": "on https://shop.test/a after 0 click https://shop.test/x\n"
                 "on https://shop.test/a after 300 script https://shop.test/b\n"
                 "on https://shop.test/b after 0 script https://shop.test/c\n",
     "args": LOAD + ["--cancel", "https://shop.test/x", "--until", "completed", "--count", "4"],
     "said": ["starting uri=https://shop.test/x user=1 redirected=0 source=https://shop.test/a",
              "completed success=0 status=14 source=https://shop.test/a",
              "starting uri=https://shop.test/b user=1 redirected=0 source=https://shop.test/a",
              "completed success=1 status=0 source=https://shop.test/b",
              "starting uri=https://shop.test/c user=0 redirected=0 source=https://shop.test/b"]},
    {"name": "a press whose page was left before its server answered is dropped",
     "scenario": "on https://shop.test/a after 0 press https://shop.test/late server 1000\n"
                 "on https://shop.test/a after 100 click https://shop.test/b\n"
                 "on https://shop.test/b after 1500 script https://shop.test/c\n",
     "args": LOAD + ["--until", "completed", "--count", "3"],
     "said": ["completed success=1 status=0 source=https://shop.test/b",
              "starting uri=https://shop.test/c user=0 redirected=0 source=https://shop.test/b"],
     "traced": ["event Press uri=https://shop.test/late server=1000", "event Click uri=https://shop.test/b",
                "event ActionDropped target=https://shop.test/late"],
     "never": ["starting uri=https://shop.test/late*", "event ServerAnswered*", "event ScriptNavigation*late*"]},
    # The scripted press comes long after the row ends: only the person's press of its button plays.
    {"name": "a press button pressed by a person: the server asked, then the customer's navigation",
     "scenario": "on https://shop.test/a after 600000 press https://shop.test/pay server 300\n",
     "args": LOAD + ["--press-button", "--until", "completed", "--count", "2"],
     "said": ["button pressed", "starting uri=https://shop.test/pay user=1 redirected=0 source=https://shop.test/a",
              "completed success=1 status=0 source=https://shop.test/pay"],
     "traced": ["event ButtonPressed uri=https://shop.test/pay server=300",
                "event ServerAnswered uri=https://shop.test/pay *", "event ScriptNavigation uri=https://shop.test/pay"],
     "never": ["event Press *"]},
]

# Each kind by its name raises ProcessFailed with WebView2's number for it, the web view as sender; a number
# the program has never heard of is raised as it is.
FAILED_KINDS = ["browser-process-exited", "render-process-exited", "render-process-unresponsive",
                "frame-render-process-exited", "utility-process-exited", "sandbox-helper-process-exited",
                "gpu-process-exited", "ppapi-plugin-process-exited", "ppapi-broker-process-exited",
                "unknown-process-exited", "42"]
ROWS += [
    {"name": f"process-failed {kind} raises ProcessFailed with kind {number}",
     "scenario": f"on https://shop.test/a after 0 process-failed {kind}\n",
     "args": LOAD + ["--until", "processfailed"],
     "said": ["registered ProcessFailed hr=0x00000000 others=1",
              "completed success=1 status=0 source=https://shop.test/a",
              f"processfailed kind={number} hr=0x00000000 sender=webview"],
     "traced": ["call WebView.add_ProcessFailed handler=set", "handler ProcessFailedHandler taken refs=2",
                f"event ProcessFailed kind={number}",
                f"call ProcessFailedArgs.get_ProcessFailedKind result={number}"]}
    for number, kind in ((kind if kind.isdigit() else index, kind) for index, kind in enumerate(FAILED_KINDS))]


def matches(pattern, line):
    return fnmatch.fnmatchcase(line, pattern)


def in_order(expected, lines, what):
    at = 0
    for pattern in expected:
        while at < len(lines) and not matches(pattern, lines[at]):
            at += 1
        if at == len(lines):
            return [f"{what}: missing (or out of order) {pattern!r}"]
        at += 1
    return []


def run_row(row):
    with tempfile.TemporaryDirectory() as folder:
        trace = os.path.join(folder, "trace.txt")
        env = {"QUILLMOOR_STANDIN_TRACE": trace}
        if "scenario" in row:
            scenario = os.path.join(folder, "scenario.txt")
            with open(scenario, "w") as f:
                f.write(row["scenario"])
            env["QUILLMOOR_STANDIN_SCENARIO"] = scenario
        args = [arg.replace("{folder}", folder) for arg in row["args"]]
        run = run_checkout(WINE, HOST, [DLL, *args], stdin=None, env=env, timeout=60)
        missing = [path for path in row.get("folders", []) if not os.path.isdir(os.path.join(folder, path))]
        said = [line.decode("utf-8", "replace").rstrip("\r") for line in run.lines]
        traced = open(trace, encoding="utf-8").read().splitlines() if os.path.exists(trace) else []
    complaints = [f"no folder {path}" for path in missing]
    if run.timed_out:
        complaints.append("timed out")
    if run.exit_code != row.get("exit", 0):
        complaints.append(f"exit code {run.exit_code}, expected {row.get('exit', 0)}")
    complaints += in_order(row.get("said", []), said, "host")
    complaints += in_order(row.get("traced", []), traced, "trace")
    for pattern in row.get("never", []):
        for line in said + traced:
            if matches(pattern, line):
                complaints.append(f"unexpected {line!r}")
    if "end" in row:
        if "end" not in traced:
            complaints.append("trace: no end-of-process report")
        else:
            report = traced[traced.index("end") + 1:]
            if sorted(report) != sorted(row["end"]):
                complaints.append(f"end report {report!r}, expected {row['end']!r}")
    if complaints:
        complaints.append(f"host said: {said!r}")
        complaints.append("trace: " + " | ".join(traced[-40:]))
    return with_wine_said(run, complaints)


check_rows(ROWS, run_row)

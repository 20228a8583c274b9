"""The demo of scripts/run, as CI sees it: the example parent starts the checkout on the stand-in runtime
with the demo scenario, through real Windows pipes, and prints the status lines and what the exit code means.

Arguments: wine-run, the checkout program, the stand-in WebView2Loader.dll, the parent, the scenario, a work
folder."""

import os
import shutil
import sys

from checkout_rig import compare, run_checkout

wine, exe, standin, parent, scenario, work = (os.path.abspath(a) for a in sys.argv[1:7])

# The folder scripts/run builds: the program with the stand-in beside it as its runtime, and the parent.
shutil.rmtree(work, ignore_errors=True)
os.makedirs(work)
shutil.copy(exe, os.path.join(work, "quillmoor-checkout.exe"))
shutil.copy(standin, os.path.join(work, "WebView2Loader.dll"))
shutil.copy(parent, os.path.join(work, "parent.exe"))
checkout = "Z:" + os.path.join(work, "quillmoor-checkout.exe").replace("/", "\\")

run = run_checkout(wine, os.path.join(work, "parent.exe"),
                   args=[checkout, "https://checkout.stripe.com/c/pay/cs_test_demo", "--title", "Quillmoor demo"],
                   env={"QUILLMOOR_STANDIN_SCENARIO": scenario}, timeout=120)
expected = [b"status: READY", b"status: LOADED", b"status: COMPLETED",
            b"exit code 10: completed: the store's thanks page was reached (confirm the payment by webhook)"]
# The parent ends with the checkout's own exit code.
complaints = compare(run, expected, 10)
for complaint in complaints:
    print("FAIL parent_demo:", complaint)
sys.exit(1 if complaints else 0)

"""The test world on its own, seen by a real headless Chromium given only the world's own arguments: each
kind of host answers as the roads need it (served, a certificate nobody trusts, refused, unresolved), and the
access log names exactly the documents that reached the world.

usage: world_test.py <work folder>"""

import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from world_rig import World  # noqa: E402

work = os.path.abspath(sys.argv[1])
shutil.rmtree(work, ignore_errors=True)
os.makedirs(work)

# A page adds " (ready)" to its title once painted (site_pages.READY), which a dump may or may not show.
ROWS = [
    dict(name="a trusted host serves its page", url="https://checkout.stripe.com/c/pay/cs_test_1",
         dom="<title>Stripe Checkout", log=["checkout.stripe.com GET /c/pay/cs_test_1 document"]),
    dict(name="a server redirect leads on to the store", url="https://checkout.stripe.com/c/pay/cs_test_1/complete",
         dom="<title>Quillmoor thanks",
         log=["checkout.stripe.com GET /c/pay/cs_test_1/complete document", "quillmoor.com GET /thanks?order=1 document"]),
    dict(name="an unknown page of a known host is a 404 page", url="https://quillmoor.com/nowhere",
         dom="<title>Not found", log=["quillmoor.com GET /nowhere document"]),
    dict(name="the provider's page answered with 503 is its own page",
         url="https://checkout.stripe.com/c/pay/unavailable",
         dom="<title>Service unavailable", log=["checkout.stripe.com GET /c/pay/unavailable document"]),
    dict(name="a bank's return leads through the provider's redirect to the store",
         url="https://northbank.example/return?payment=approved", dom="<title>Quillmoor thanks",
         log=["northbank.example GET /return?payment=approved document",
              "hooks.stripe.com GET /redirect/cs_test_bank/complete document",
              "quillmoor.com GET /thanks?order=7 document"]),
    # A refused plain address can only be proven never asked if, allowed, it would reach the world.
    dict(name="a bank's old site answers plain HTTP", url="http://classic.northbank.example/login",
         dom="<title>Northbank classic", log=["classic.northbank.example GET /login document"]),
    # The same names on a key Chromium was not told to trust: the handshake fails and nothing is asked.
    dict(name="a certificate nobody trusts is refused before any request", url="https://badcert.stripe.com/",
         error="ERR_CERT_AUTHORITY_INVALID", log=[]),
    dict(name="a refusing host refuses", url="https://down.stripe.com/", error="ERR_CONNECTION_REFUSED", log=[]),
    dict(name="any other name does not resolve, however real", url="https://stripe.com/", error="ERR_NAME_NOT_RESOLVED",
         log=[]),
]


def run_row(world, row):
    before = world.log_size()
    profile = tempfile.mkdtemp(dir=work)
    result = subprocess.run(
        ["chromium", "--headless=new", "--no-sandbox", "--no-first-run", "--disable-background-networking",
         "--disable-component-update", "--user-data-dir=" + profile, "--enable-logging=stderr", "--v=0",
         *world.chromium_args, "--dump-dom", row["url"]],
        capture_output=True, timeout=60, stdin=subprocess.DEVNULL)
    shutil.rmtree(profile, ignore_errors=True)
    complaints = []
    dom = result.stdout.decode("utf-8", "replace")
    said = result.stderr.decode("utf-8", "replace")
    if "dom" in row and row["dom"] not in dom:
        complaints.append(f"page without {row['dom']!r}: {dom[:300]!r}")
    if "error" in row and row["error"] not in said:
        complaints.append(f"Chromium did not report {row['error']}: {said[-600:]!r}")
    documents = [line for line in world.log_since(before) if line.endswith(" document")]
    if documents != row["log"]:
        complaints.append(f"documents asked for {documents!r}, expected {row['log']!r}")
    return complaints


def main():
    world = World(os.path.join(work, "world"))
    failed = 0
    try:
        for row in ROWS:
            complaints = run_row(world, row)
            print(("FAIL " if complaints else "ok   ") + row["name"])
            for complaint in complaints:
                print("     " + complaint)
            failed += bool(complaints)
    finally:
        world.stop()
    print(f"{len(ROWS) - failed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())

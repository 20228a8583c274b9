"""The program's start-up as a parent application sees it: options, the start address on standard input,
and the lines and exit codes of every way start-up can end early."""

import sys

from checkout_rig import check_rows, compare, ending, run_checkout

wine, exe = sys.argv[1], sys.argv[2]

LONG_PAD = "a" * 4990
NO_RUNTIME = ending("no runtime")

ROWS = [
    # Accepted starts. No WebView2 runtime sits beside the program or is installed in the test prefix, so the
    # request for the browser is refused at once: "NORUNTIME" alone and 14, before any auto-close tick.
    dict(name="provider checkout start", stdin=b"https://checkout.stripe.com/c/pay/cs_1\n", **NO_RUNTIME),
    dict(name="store start", stdin=b"https://quillmoor.com/cart\n", **NO_RUNTIME),
    dict(name="all options", args=["--title", "Pay", "--parent", "10,10,800,700", "--auto-close-ms", "1500ms"],
         stdin=b"https://checkout.stripe.com/\n", **NO_RUNTIME),
    dict(name="CRLF line", stdin=b"https://quillmoor.com/\r\n", **NO_RUNTIME),
    dict(name="CR inside the host removed", stdin=b"https://quill\rmoor.com/\n", **NO_RUNTIME),
    dict(name="no line feed at the end", stdin=b"https://stripe.com", **NO_RUNTIME),
    dict(name="capitals and port", stdin=b"https://CHECKOUT.stripe.com:443/x\n", **NO_RUNTIME),
    dict(name="empty port", stdin=b"https://checkout.stripe.com:/x\n", **NO_RUNTIME),
    dict(name="5000-byte line cut to 4096 still starts",
         stdin=("https://checkout.stripe.com/" + LONG_PAD + "\n").encode(), **NO_RUNTIME),
    dict(name="only the first line is read", stdin=b"https://stripe.com/\nhttp://evil.example/\n",
         **NO_RUNTIME),
    # Bad command lines: 12 and nothing written.
    dict(name="title without value", args=["--title"], stdin=b"https://stripe.com/\n", lines=[], code=12),
    dict(name="valid options then a name last", args=["--title", "x", "--auto-close-ms"],
         stdin=b"https://stripe.com/\n", lines=[], code=12),
    dict(name="other capitals", args=["--Title", "x"], stdin=b"https://stripe.com/\n", lines=[], code=12),
    dict(name="joined with equals", args=["--title=x"], stdin=b"https://stripe.com/\n", lines=[], code=12),
    dict(name="short option", args=["-t", "x"], stdin=b"https://stripe.com/\n", lines=[], code=12),
    dict(name="stray positional", args=["https://stripe.com/"], stdin=b"https://stripe.com/\n", lines=[],
         code=12),
    # No start address: 12 and nothing written.
    dict(name="input closed at once", stdin=b"", lines=[], code=12),
    dict(name="empty line", stdin=b"\nhttps://stripe.com/\n", lines=[], code=12),
    dict(name="carriage returns only", stdin=b"\r\r\n", lines=[], code=12),
    # Refused start addresses: "BLOCKED " and the host as the split left it, 11.
    dict(name="plain http", stdin=b"http://quillmoor.com/\n", lines=[b"BLOCKED "], code=11),
    dict(name="scheme in capitals", stdin=b"HTTPS://quillmoor.com/\n", lines=[b"BLOCKED "], code=11),
    dict(name="byte-order mark", stdin=b"\xef\xbb\xbfhttps://quillmoor.com/\n", lines=[b"BLOCKED "], code=11),
    dict(name="leading blank", stdin=b" https://quillmoor.com/\n", lines=[b"BLOCKED "], code=11),
    dict(name="scheme alone", stdin=b"https://\n", lines=[b"BLOCKED "], code=11),
    dict(name="host not allowed", stdin=b"https://evil.example/x\n", lines=[b"BLOCKED evil.example"], code=11),
    dict(name="host lowered, port cut", stdin=b"https://Evil.Example:8443/\n", lines=[b"BLOCKED evil.example"],
         code=11),
    dict(name="store subdomain", stdin=b"https://pay.quillmoor.com/\n", lines=[b"BLOCKED pay.quillmoor.com"],
         code=11),
    dict(name="apex suffix without dot", stdin=b"https://evilstripe.com/\n", lines=[b"BLOCKED evilstripe.com"],
         code=11),
    dict(name="non-ASCII host in UTF-8", stdin="https://bücher.example/\n".encode(),
         lines=["BLOCKED bücher.example".encode()], code=11),
    dict(name="user info keeps host as written", stdin=b"https://Me@Checkout.Stripe.com:443/\n",
         lines=[b"BLOCKED Me@Checkout.Stripe.com:443"], code=11),
    dict(name="backslash ends the host for a browser", stdin=b"https://evil.example\\.stripe.com/\n",
         lines=[b"BLOCKED evil.example\\.stripe.com"], code=11),
    dict(name="NUL ends the address for the browser", stdin=b"https://evil.example\x00.stripe.com/\n",
         lines=[b"BLOCKED evil.example\x00.stripe.com"], code=11),
    # A port no browser reads: the view would refuse to open the address and wait for nothing, so the start
    # check refuses it first, with the host as written.
    dict(name="port of letters", stdin=b"https://checkout.stripe.com:abc/x\n",
         lines=[b"BLOCKED checkout.stripe.com:abc"], code=11),
    dict(name="port past 65535", stdin=b"https://checkout.stripe.com:99999/x\n",
         lines=[b"BLOCKED checkout.stripe.com:99999"], code=11),
    dict(name="two ports", stdin=b"https://Checkout.Stripe.com:443:1/x\n",
         lines=[b"BLOCKED Checkout.Stripe.com:443:1"], code=11),
    dict(name="host past the 4096-byte cut", stdin=("https://" + LONG_PAD + ".stripe.com/\n").encode(),
         lines=[b"BLOCKED " + b"a" * 4088], code=11),
]


def run_row(row):
    run = run_checkout(wine, exe, row.get("args", []), row["stdin"], timeout=60)
    return compare(run, row["lines"], row["code"])


check_rows(ROWS, run_row)

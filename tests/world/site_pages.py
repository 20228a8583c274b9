"""The pages of the test world, by host and path. Every page a test clicks on is laid out in halves that fill
the view whatever its size and zoom: the top half is one control, the bottom half another, so a click at a
quarter or three quarters of the view's height lands on it. A page with three controls is laid out in thirds
the same way: a click at a sixth, a half or five sixths of the height lands on each."""

import html
import json
import time

# A partner's hub where the customer picks their bank, and two banks: one whose server answers at once, one
# that takes 3 seconds to confirm a payment (within the 5 seconds a click's activation lasts in Chromium).
HUB = "hub.example"
BANKS = {"northbank.example": ("Northbank", 0), "slowbank.example": ("Slowbank", 3)}
HOSTS = ["quillmoor.com", "www.quillmoor.com", "checkout.stripe.com", "hooks.stripe.com", "acs.bank.example",
         "evil.example", HUB, *BANKS]
# Hosts served over plain HTTP only: each bank's old site.
PLAIN_HOSTS = ["classic." + bank for bank in BANKS]

STYLE = ("<style>html,body{margin:0;height:100%;font:24px sans-serif}"
         ".half{display:flex;align-items:center;justify-content:center;box-sizing:border-box;width:100%;"
         "height:50vh;margin:0;border:4px solid #635bff;background:#eef;color:#000;text-decoration:none;"
         "font:inherit}"
         ".half.third{height:33.333vh}"
         "iframe{display:block;border:0;width:100%;height:100vh}</style>")


# A page shows it is ready for a person's clicks in its title (the window's name): once it has loaded and
# painted twice, input reaches what the person sees.
READY = ("<script>addEventListener('load', () => requestAnimationFrame(() => requestAnimationFrame(() => "
         "{ document.title += ' (ready)'; })));</script>")


def page(title, body):
    return ("<!DOCTYPE html><html><head><meta charset='utf-8'><title>" + html.escape(title) + "</title>" + STYLE +
            "</head><body>" + body + READY + "</body></html>")


def control(third):
    """The classes of a control that fills half the view, or a third of it."""
    return "half third" if third else "half"


def link(href, text, extra="", third=False):
    return f"<a class='{control(third)}' href='{html.escape(href)}'{extra}>{html.escape(text)}</a>"


def button(text, onclick, third=False):
    return f"<button class='{control(third)}' onclick=\"{html.escape(onclick)}\">{html.escape(text)}</button>"


def script(code):
    return f"<script>{code}</script>"


def posts_then_goes(path, field):
    """A click's script that asks the page's server (a POST to `path`) and then sends the page to the address
    in the answer's `field`, as a payment page does with its server's next step."""
    return f"fetch('{path}', {{method: 'POST'}}).then(r => r.json()).then(next => {{ location = next.{field}; }});"


def focus_beacon(path):
    """A frame that tells the world when it gets the focus (a request for `path`): a click can land before a
    frame of another process takes input, and a key typed then goes to the page around it."""
    return script(f"addEventListener('focus', () => fetch('{path}'));")


def redirect(location, status=302):
    return ("redirect", status, location)


SLOW_S = 8
# A file a browser saves rather than shows: a PDF, served as an attachment.
TERMS_PDF = b"%PDF-1.4\n% Quillmoor test world: the provider's terms\n%%EOF\n"
EVIL = "https://evil.example/steal"
DONE = "https://quillmoor.com/thanks?order=9"
BANK_CHECKOUT = "/c/pay/cs_test_bank"
# The provider's redirect address for that payment.
BANK_REDIRECT_PATH = "/redirect/cs_test_bank"
BANK_REDIRECT = "https://hooks.stripe.com" + BANK_REDIRECT_PATH
OWN_PAGE = ("location = window.URL.createObjectURL(new Blob(['<title>Blob</title><p>You should never see this'], "
            "{type: 'text/html'}));")
BALLAST = ("const ballast = new Uint8Array(256 << 20); for (let i = 0; i < ballast.length; i += 4096) ballast[i] = 1;"
           "globalThis.ballast = ballast;")
# Once the page has loaded, so that what it does comes after the checkout has seen it load.
AFTER_LOAD = "addEventListener('load', () => setTimeout(() => { %s }, 50));"

# What the document under the pointer sees of the mouse goes to the top document's title (once it is
# ready): the pointer's moves until the first right-click, then each right-click its listener hears. A test
# presses a button only once the page has seen the pointer arrive.
RIGHT_CLICK_WATCH = script(
    "let heard = 0; const tell = text => top.postMessage('Right click: ' + text, '*');"
    "addEventListener('mousemove', () => { if (!heard) tell('pointer here'); });"
    "addEventListener('contextmenu', () => { heard += 1; tell('heard ' + heard); });")
RIGHT_CLICK_TITLE = script(
    "let shown = false; addEventListener('message', e => { if (typeof e.data !== 'string' || "
    "!e.data.startsWith('Right click: ') || !(shown ||= document.title.endsWith(' (ready)'))) return; "
    "document.title = e.data; });")


def rewritten(title, then):
    """A page that, once loaded, writes itself anew with document.open(): the whole page `then` takes its place in
    the same window, with the same scripting world (no navigation). The first page never says it is ready: only
    `then` does."""
    return ("<!DOCTYPE html><html><head><meta charset='utf-8'><title>" + html.escape(title) + "</title></head><body>" +
            script(AFTER_LOAD % ("document.open(); document.write(%s); document.close();" %
                                 json.dumps(then).replace("</", "<\\/"))) + "</body></html>")


def worker_page(title, href, worker, then="document.title += ' (ready)';"):
    """A page that registers a service worker and, once the worker is active, says so in its title (or does
    `then`); its top half is a link the worker answers."""
    return ("<!DOCTYPE html><html><head><meta charset='utf-8'><title>" + html.escape(title) + "</title>" + STYLE +
            "</head><body>" + link(href, "Served by the worker") + link(DONE, "Done") +
            f"<script>navigator.serviceWorker.register('{worker}').then(() => navigator.serviceWorker.ready)"
            f".then(() => requestAnimationFrame(() => requestAnimationFrame(() => {{ {then} }})));</script>"
            "</body></html>")


# The worker answers every navigation under its path itself, without the network.
SW_SCRIPT = ("self.addEventListener('install', () => self.skipWaiting());"
             "self.addEventListener('activate', e => e.waitUntil(self.clients.claim()));"
             "self.addEventListener('fetch', e => {"
             "  if (e.request.mode === 'navigate' && new URL(e.request.url).pathname.startsWith('%s'))"
             "    e.respondWith(new Response('<title>Served by the worker</title><p>Served by the worker',"
             "                               {headers: {'Content-Type': 'text/html'}}));"
             "});")

DEMO_CHECKOUT = page("Demo checkout", """
<style>
body{font:16px system-ui,sans-serif;background:#f6f9fc;color:#30313d}
.demo{background:#ffd84d;color:#3d2e00;text-align:center;padding:1.6vh 4vw;font-weight:600;font-size:2.2vh}
.merchant{margin:5vh 10vw 0;font-size:2.4vh;color:#6d6e78}
.amount{margin:1vh 10vw 0;font-size:6vh;font-weight:700}
.item{margin:1vh 10vw 0;font-size:2.2vh;color:#6d6e78}
.field{margin:3vh 10vw 0;font-size:2vh;color:#6d6e78}
.input{margin:0.8vh 10vw 0;padding:1.4vh 1.2vw;border:1px solid #d5dbe1;border-radius:6px;background:#fff;
       font-size:2.4vh;letter-spacing:0.1em}
form{margin:0}
.pay{position:absolute;left:10vw;width:80vw;top:66vh;height:14vh;border:0;border-radius:8px;background:#635bff;
     color:#fff;font:600 3.2vh system-ui,sans-serif;cursor:pointer}
.note{position:absolute;left:10vw;width:80vw;top:84vh;text-align:center;font-size:1.8vh;color:#6d6e78}
</style>
<div class='demo'>DEMO PAYMENT PROVIDER &middot; no card is charged</div>
<div class='merchant'>Quillmoor</div>
<div class='amount'>&euro;24.00</div>
<div class='item'>Notebook, quill edition &times; 1</div>
<div class='field'>Email</div>
<div class='input'>customer@example.com</div>
<div class='field'>Card (a test number)</div>
<div class='input'>4242 4242 4242 4242 &nbsp; 12/34 &nbsp; 123</div>
<form method='post' action='/c/pay/cs_test_demo/pay'><button class='pay'>Pay &euro;24.00</button></form>
<div class='note'>A demonstration of the Quillmoor checkout window: nothing leaves this machine.</div>
""")

PAGES = {
    # The provider's checkout: paying leads through 3-D Secure; the lower half goes back to the store.
    ("checkout.stripe.com", "/c/pay/cs_test_1"): page(
        "Stripe Checkout",
        link("/c/pay/cs_test_1/3ds", "Pay") + link("https://quillmoor.com/cart", "Back to the store")),
    # The issuer's challenge runs in a frame of the provider's page, as 3-D Secure does; once the customer has
    # confirmed inside it, the provider's page moves on by itself.
    ("checkout.stripe.com", "/c/pay/cs_test_1/3ds"): page(
        "Stripe Checkout: authentication",
        "<iframe src='https://acs.bank.example/challenge'></iframe>" +
        script("addEventListener('message', e => { if (e.origin === 'https://acs.bank.example' && "
               "e.data === 'authenticated') location = '/c/pay/cs_test_1/complete'; });")),
    ("checkout.stripe.com", "/c/pay/cs_test_1/complete"): redirect("https://quillmoor.com/thanks?order=1"),
    ("acs.bank.example", "/challenge"): page(
        "Bank challenge",
        "<form method='post' action='/challenge/confirm'><button class='half'>Confirm</button>"
        "<input class='half' name='code' placeholder='One-time code'></form>" + focus_beacon("/challenge/focused")),
    ("acs.bank.example", "/challenge/confirm"): page(
        "Bank confirmed", script("parent.postMessage('authenticated', 'https://checkout.stripe.com');")),

    # A checkout page with a link off the allowed hosts.
    ("checkout.stripe.com", "/c/pay/foreign"): page(
        "Stripe Checkout: foreign link",
        link("https://evil.example/steal", "A foreign site") + link("https://quillmoor.com/thanks", "Done")),

    # Excursions to the issuer, by a server redirect and by script, and back through the provider.
    ("checkout.stripe.com", "/c/pay/to-bank"): page(
        "Stripe Checkout: excursions",
        link("/c/pay/server-bank", "By a server redirect") + link("/c/pay/script-bank", "By script")),
    ("checkout.stripe.com", "/c/pay/server-bank"): redirect("https://acs.bank.example/3ds"),
    ("checkout.stripe.com", "/c/pay/script-bank"): page(
        "Stripe Checkout: to the bank", script("setTimeout(() => { location = 'https://acs.bank.example/3ds'; }, 50);")),
    ("acs.bank.example", "/3ds"): page(
        "Bank 3-D Secure", script("setTimeout(() => { location = 'https://hooks.stripe.com/3ds/return'; }, 50);")),
    ("hooks.stripe.com", "/3ds/return"): redirect("https://quillmoor.com/thanks?order=2"),

    # Paying by bank, a redirect method: the provider's page asks its server for the payment's next step and
    # sends the customer to its own redirect address, which leads to the partner's hub; there the customer
    # picks their bank, logs in and confirms, each by a click, and the bank and the provider send them back by
    # redirects. Nothing on these pages moves by itself. The provider's page also offers what the customer must
    # not reach: a foreign pop-up and a foreign link.
    ("checkout.stripe.com", BANK_CHECKOUT): page(
        "Stripe Checkout: pay by bank",
        button("Pay by bank", posts_then_goes(BANK_CHECKOUT + "/confirm", "redirect_to_url"), third=True) +
        button("The bank's app", "window.open('https://evil.example/popup')", third=True) +
        link(EVIL, "A foreign site", third=True)),
    ("checkout.stripe.com", BANK_CHECKOUT + "/confirm"): ("json", {"redirect_to_url": BANK_REDIRECT}),
    ("hooks.stripe.com", BANK_REDIRECT_PATH): redirect(f"https://{HUB}/pick"),
    (HUB, "/pick"): page("Pick your bank", "".join(link(f"https://{bank}/login", name)
                                                   for bank, (name, _) in BANKS.items())),
    **{key: content for bank, (name, delay) in BANKS.items() for key, content in [
        # The bank's old site, on plain HTTP, is its log-in page's last third.
        ((bank, "/login"), page(
            f"{name}: log in",
            "<form method='post' action='/login/session'><input class='half third' name='customer' "
            "value='12345678'><button class='half third'>Log in</button></form>" +
            link(f"http://classic.{bank}/login", "Our classic site", third=True))),
        ((bank, "/login/session"), redirect("/confirm", 303)),
        ((bank, "/confirm"), page(
            f"{name}: confirm",
            button("Confirm the payment", posts_then_goes("/confirm/approve", "next")) +
            link("https://checkout.stripe.com" + BANK_CHECKOUT, "Cancel"))),
        ((bank, "/confirm/approve"), ("slow", delay, ("json", {"next": f"https://{bank}/return?payment=approved"}))),
        ((bank, "/return"), redirect(BANK_REDIRECT + "/complete")),
        # Shown, the old site would ask for its picture.
        (("classic." + bank, "/login"), page(f"{name} classic", "<p>You should never see this</p>"
                                                                 "<img src='/shown.png' alt=''>")),
    ]},
    ("hooks.stripe.com", BANK_REDIRECT_PATH + "/complete"): redirect("https://quillmoor.com/thanks?order=7"),

    # Pop-ups.
    ("checkout.stripe.com", "/c/pay/popups"): page(
        "Stripe Checkout: pop-ups",
        button("Help", "window.open('https://hooks.stripe.com/help')") +
        link("https://evil.example/popup", "Foreign pop-up", " target='_blank'")),
    ("hooks.stripe.com", "/help"): page("Stripe help", link("https://quillmoor.com/thanks?order=3", "Finish")),

    # Links and a frame that open new windows by a person's choice (a middle-, Ctrl- or Shift-click) or by
    # the issuer's script.
    ("checkout.stripe.com", "/c/pay/help-link"): page(
        "Stripe Checkout: help link",
        link("https://hooks.stripe.com/help", "Help") + link("https://quillmoor.com/thanks?order=4", "Done")),
    ("checkout.stripe.com", "/c/pay/frame-popup"): page(
        "Stripe Checkout: issuer pop-up",
        "<iframe style='height:50vh' src='https://acs.bank.example/popup'></iframe>" +
        link("https://quillmoor.com/thanks?order=4", "Done")),
    ("acs.bank.example", "/popup"): page(
        "Bank frame", "<button style='display:block;width:100%;height:100vh' "
        "onclick=\"window.open('https://hooks.stripe.com/help')\">Help</button>"),

    # Navigations a service worker answers: the store's, which serves its thanks page itself, and a foreign
    # host's, registered on an excursion there, which serves its own pages.
    ("quillmoor.com", "/sw/start"): worker_page("Store with a worker", "/thanks?order=5", "/sw.js"),
    ("quillmoor.com", "/sw.js"): ("script", SW_SCRIPT % "/thanks"),
    ("checkout.stripe.com", "/c/pay/sw-foreign"): page(
        "Stripe Checkout: to a worker", script(AFTER_LOAD % "location = 'https://evil.example/sw/register';")),
    ("evil.example", "/sw/register"): worker_page(
        "Evil worker", "/sw/page", "/sw/worker.js", "location = 'https://checkout.stripe.com/c/pay/sw-back';"),
    ("evil.example", "/sw/worker.js"): ("script", SW_SCRIPT % "/sw/"),
    ("checkout.stripe.com", "/c/pay/sw-back"): page(
        "Stripe Checkout: back from the worker",
        link("https://evil.example/sw/page", "A page the worker serves") + link(DONE, "Done")),

    # History: an excursion to the issuer, whose page stays until the customer goes back to the provider.
    ("checkout.stripe.com", "/c/pay/history"): page(
        "Stripe Checkout: history", link("/c/pay/history-bank", "To the bank") + link(DONE, "Done")),
    ("checkout.stripe.com", "/c/pay/history-bank"): page(
        "Stripe Checkout: to the bank", script(AFTER_LOAD % "location = 'https://acs.bank.example/stay';")),
    ("acs.bank.example", "/stay"): page(
        "Bank page", link("https://checkout.stripe.com/c/pay/history-back", "Back to the provider")),
    ("checkout.stripe.com", "/c/pay/history-back"): page(
        "Stripe Checkout: back", "<p class='half'>Back</p>" + link(DONE, "Done")),
    # The page's own script goes back from the first page: to the checkout's loading page, an entry that asks
    # the network for nothing.
    ("checkout.stripe.com", "/c/pay/history-script"): page(
        "Stripe Checkout: back by script", button("Back", "history.back();") + link(DONE, "Done")),

    # A page that has the provider's next page prefetched by its speculation rules, then links to it.
    ("checkout.stripe.com", "/c/pay/prefetch"): page(
        "Stripe Checkout: prefetch", link("/c/pay/history-back", "Next") +
        "<script type='speculationrules'>{\"prefetch\": [{\"source\": \"list\", "
        "\"urls\": [\"/c/pay/history-back\"]}]}</script>"),

    # History within one document: the provider's page pushes an entry of its own, goes back to the first by
    # popstate, and then loads itself again.
    ("checkout.stripe.com", "/c/pay/pushed"): page(
        "Stripe Checkout: pushed",
        button("Step 2", "history.pushState(null, '', '/c/pay/pushed/step2'); "
                         "document.title = 'Stripe Checkout: step 2 (ready)';") +
        button("Again", "location = 'https://checkout.stripe.com/c/pay/pushed';") +
        script("addEventListener('popstate', () => { document.title = 'Stripe Checkout: pushed back (ready)'; });")),

    # The view's size in CSS pixels and its scale, in the title, where the window's name shows it; a box of
    # 400 x 200 CSS pixels, 100 from the left and 50 from the top, shows how it is drawn.
    ("checkout.stripe.com", "/c/pay/metrics"): page(
        "metrics",
        "<div style='position:fixed;left:100px;top:50px;width:400px;height:200px;background:#635bff'></div>" +
        script("const show = () => { document.title = `metrics ${innerWidth}x${innerHeight} "
               "scale ${devicePixelRatio}`; }; show(); addEventListener('resize', show);")),

    # The page's CSS width, told to the world (its access log) once the page has loaded and again whenever the
    # view lays it out anew.
    ("checkout.stripe.com", "/c/pay/width"): page("Stripe Checkout: width", "<p class='half'>Width</p>" + script(
        "const tell = () => fetch(`/c/pay/width/laid-out?css=${innerWidth}`); addEventListener('load', tell); "
        "addEventListener('resize', tell);")),

    # A right-click, heard by the page's own listener in the document under the pointer: the top one, or a
    # frame two cross-origin frames deep.
    ("checkout.stripe.com", "/c/pay/right-click"): page("Right click", RIGHT_CLICK_TITLE + RIGHT_CLICK_WATCH),
    ("checkout.stripe.com", "/c/pay/right-click-nested"): page(
        "Right click: nested", RIGHT_CLICK_TITLE + "<iframe src='https://acs.bank.example/right-click-nest'></iframe>"),
    ("acs.bank.example", "/right-click-nest"): page(
        "Bank frame", "<iframe src='https://www.quillmoor.com/right-click'></iframe>"),
    ("www.quillmoor.com", "/right-click"): page("Store frame", "<p class='half'>Right-click here</p>" +
                                                RIGHT_CLICK_WATCH),

    # The same pages, written anew by document.open() once loaded: a provider's page with its Escape, and the
    # right-click page.
    ("checkout.stripe.com", "/c/pay/rewritten"): rewritten(
        "Stripe Checkout: to be rewritten", page("Stripe Checkout: rewritten", link(DONE, "Done") + "<p class='half'>"
                                                 "Written anew</p>")),
    ("checkout.stripe.com", "/c/pay/right-click-rewritten"): rewritten(
        "Right click: to be rewritten", page("Right click", RIGHT_CLICK_TITLE + RIGHT_CLICK_WATCH)),

    # An element shown in full screen from a click on the top half: the title says when it is.
    ("checkout.stripe.com", "/c/pay/fullscreen"): page(
        "Stripe Checkout: full screen",
        button("Full screen", "document.getElementById('card').requestFullscreen();") +
        "<div id='card' class='half'>The card</div>" +
        script("addEventListener('fullscreenchange', () => { if (document.fullscreenElement) "
               "document.title = 'Stripe Checkout: in full screen (ready)'; });")),

    # A returning customer: one page remembers the visit in a cookie; the other tells a first visit from a
    # return by it, and on a return asks for a marker the access log shows.
    ("checkout.stripe.com", "/c/pay/remember"): page("Remember me", script(
        "document.cookie = 'quillmoor_seen=1; max-age=86400; secure; samesite=lax'; "
        "document.title = 'Remembered';")),
    ("checkout.stripe.com", "/c/pay/returning"): page("Returning", script(
        "if (document.cookie.includes('quillmoor_seen=1')) { document.title = 'Welcome back'; "
        "fetch('/c/pay/returning/seen'); } else { document.title = 'First visit'; }")),

    # Pages that try to send the view off the allowed hosts, each by one means: the top half is what a
    # person would click, the bottom half a way to the store's thanks page.
    **{("checkout.stripe.com", "/escape/" + name): page("Escape " + name, body + link(DONE, "Done"))
       for name, body in [
        ("link", link(EVIL, "A link")),
        ("target-blank", link(EVIL, "A link to a new window", " target='_blank'")),
        ("window-open", button("A new window", f"window.open('{EVIL}')")),
        ("window-open-blank", button("A blank new window",
                                     f"const w = window.open(); if (w) w.location = '{EVIL}';")),
        ("form-click", f"<form method='post' action='{EVIL}'><button class='half'>Send</button></form>"),
        ("form-script", f"<form method='post' action='{EVIL}'></form>" +
         script("setTimeout(() => document.forms[0].submit(), 50);")),
        ("meta-refresh", f"<meta http-equiv='refresh' content='0;url={EVIL}'>"),
        ("timer", script(f"setTimeout(() => {{ location = '{EVIL}'; }}, 50);")),
        ("frame-top-script", "<iframe style='height:50vh' src='https://acs.bank.example/escape/top-script'></iframe>"),
        ("frame-top-link", "<iframe style='height:50vh' src='https://acs.bank.example/escape/top-link'></iframe>"),
        ("frame-top-blob", "<iframe style='height:50vh' src='https://acs.bank.example/escape/top-blob'></iframe>"),
        ("javascript", link(f"javascript:location='{EVIL}'", "A javascript: link")),
        # Shown, the data: document would ask the foreign host for its image: the access log would tell.
        ("data", link(f"data:text/html,<title>data</title><img src='{EVIL}'>", "A data: link")),
        ("file", link("file:///etc/hostname", "A file: link")),
        ("redirect-302", link("/escape/to-evil-302", "A link that the server redirects")),
        ("redirect-307", "<form method='post' action='/escape/to-evil-307'><button class='half'>Send</button>"
         "</form>"),
        ("redirect-loop", link("/escape/loop", "A link that redirects forever")),
        # Documents that ask the network for nothing: a page of the page's own, made by script from a click and
        # from a timer once loaded, and the empty page.
        ("blob-click", button("A page of its own", OWN_PAGE)),
        ("blob-timer", script(AFTER_LOAD % OWN_PAGE)),
        ("about-blank", script(AFTER_LOAD % "location = 'about:blank';")),
        ("about-fragment", script(AFTER_LOAD % "location = 'about:blank#away';")),
        # The page says in its title when a drag of its link has ended, so a test knows the drag happened.
        ("drag", link(EVIL, "Drag me down") +
         script("addEventListener('dragend', () => { document.title += ' (dragged)'; });")),
    ]},
    ("checkout.stripe.com", "/escape/to-evil-302"): redirect(EVIL),
    ("checkout.stripe.com", "/escape/to-evil-307"): redirect(EVIL, 307),
    ("checkout.stripe.com", "/escape/loop"): redirect("/escape/loop"),
    ("acs.bank.example", "/escape/top-script"): page("Bank frame", script(f"top.location = '{EVIL}';")),
    ("acs.bank.example", "/escape/top-link"): page(
        "Bank frame", f"<a href='{EVIL}' target='_top' style='display:block;height:100vh'>Leave the frame</a>"),
    # The issuer's frame sends the top to a page of its own, a blob: document that would ask the foreign host
    # for its image once shown.
    ("acs.bank.example", "/escape/top-blob"): page(
        "Bank frame", "<a id='own' target='_top' style='display:block;height:100vh'>A page of the bank's own</a>" +
        script("document.getElementById('own').href = URL.createObjectURL(new Blob(["
               f"\"<title>Bank blob</title><img src='{EVIL}'>\"], {{type: 'text/html'}}));")),

    # A checkout page that keeps the customer waiting, so what the view shows meanwhile can be seen.
    ("checkout.stripe.com", "/c/pay/slow"): ("slow", SLOW_S, page("Stripe Checkout: slow", "<p>Here at last</p>")),

    # The demo checkout scripts/run plays: a provider's page that says plainly it is a demonstration. Its
    # "Pay" button is laid out by the view's height (66 to 80 % of it, the middle of its width) so that the
    # demo can press it unattended wherever the window is and whatever its zoom.
    ("checkout.stripe.com", "/c/pay/cs_test_demo"): DEMO_CHECKOUT,
    ("checkout.stripe.com", "/c/pay/cs_test_demo/pay"): redirect("https://quillmoor.com/thanks?session=cs_test_demo",
                                                                 303),

    # A provider's checkout a customer can pay by keyboard alone: the e-mail field takes the focus as the page
    # loads, Enter sends the form. The provider answers with its receipt, whose address carries the form's
    # fields (so the access log shows what reached the provider), and the receipt leads to the store.
    ("checkout.stripe.com", "/c/pay/cs_test_keys"): page(
        "Stripe Checkout: keys",
        "<form method='post' action='/c/pay/cs_test_keys/pay'>"
        "<input class='half' name='email' type='email' placeholder='Email' autofocus>"
        "<button class='half'>Pay</button></form>"),
    ("checkout.stripe.com", "/c/pay/cs_test_keys/pay"): ("echo", "/c/pay/cs_test_keys/receipt"),
    ("checkout.stripe.com", "/c/pay/cs_test_keys/receipt"): redirect("https://quillmoor.com/thanks?order=5"),

    # A page whose script presses Escape itself, as it is parsed and once loaded: no person pressed anything.
    ("checkout.stripe.com", "/c/pay/escape-by-script"): page(
        "Stripe Checkout: Escape by script",
        link(DONE, "Done") +
        script("const press = () => { for (const type of ['keydown', 'keyup']) for (const target of "
               "[document.body, document, window]) target.dispatchEvent(new KeyboardEvent(type, "
               "{key: 'Escape', code: 'Escape', keyCode: 27, bubbles: true})); }; "
               "press(); addEventListener('load', press);")),

    # A field two cross-origin frames deep: the provider's page holds the issuer's frame, which holds the
    # store's.
    ("checkout.stripe.com", "/c/pay/nested"): page(
        "Stripe Checkout: nested", "<iframe src='https://acs.bank.example/nest'></iframe>"),
    ("acs.bank.example", "/nest"): page("Bank frame", "<iframe src='https://www.quillmoor.com/nest'></iframe>"),
    ("www.quillmoor.com", "/nest"): page(
        "Store frame", "<input class='half' placeholder='Two frames deep'><p class='half'>Two frames deep</p>" +
        focus_beacon("/nest/focused")),

    # Answers that show no page: the provider's terms as a file to save (a download), a ping answered with
    # 204, and a slow page the page's own script stops on its way. Each page's bottom half pays.
    ("checkout.stripe.com", "/c/pay/download"): page(
        "Stripe Checkout: download", link("/c/pay/download/terms.pdf", "The terms (PDF)") +
        link("/c/pay/cs_test_1/complete", "Pay")),
    ("checkout.stripe.com", "/c/pay/download/terms.pdf"): ("attachment", "terms.pdf", "application/pdf", TERMS_PDF),
    ("checkout.stripe.com", "/c/pay/no-content"): page(
        "Stripe Checkout: no content", link("/c/pay/no-content/ping", "Ping") +
        link("/c/pay/cs_test_1/complete", "Pay")),
    ("checkout.stripe.com", "/c/pay/no-content/ping"): ("status", 204, ""),
    ("checkout.stripe.com", "/c/pay/stop"): page(
        "Stripe Checkout: stop", button("Go, then stop", "location = '/c/pay/slow'; setTimeout(() => stop(), 500);") +
        link("/c/pay/cs_test_1/complete", "Pay")),
    ("checkout.stripe.com", "/c/pay/supersede"): page(
        "Stripe Checkout: supersede",
        button("Go, then elsewhere", "location = '/c/pay/slow'; "
               "setTimeout(() => { location = '/c/pay/cs_test_1/complete'; }, 500);") +
        link("/c/pay/cs_test_1/complete", "Pay")),

    # The provider, down for a while: its answer is a page of its own, with 503.
    ("checkout.stripe.com", "/c/pay/unavailable"): ("status", 503,
                                                    page("Service unavailable", "<p>Try again later</p>")),

    # Pages whose processes fail. A heavy document weighs 256 MB more than any other, so a test can tell its
    # renderer among the browser's by its size alone; the framed checkout carries the issuer's heavy frame
    # in its top half and pays from its bottom half.
    ("checkout.stripe.com", "/c/pay/heavy"): page("Stripe Checkout: heavy", script(BALLAST) + "<p>Heavy</p>"),
    ("checkout.stripe.com", "/c/pay/framed"): page(
        "Stripe Checkout: framed",
        "<iframe src='https://acs.bank.example/heavy' style='height:50vh'></iframe>" +
        link("/c/pay/cs_test_1/complete", "Pay")),
    ("acs.bank.example", "/heavy"): page("Bank frame: heavy", script(BALLAST) + "<p>Heavy</p>"),
    # A page stuck in a script loop once it has loaded.
    ("checkout.stripe.com", "/c/pay/stuck"): page("Stripe Checkout: stuck", script(AFTER_LOAD % "for (;;) {}")),

    # The store.
    ("quillmoor.com", "/cart"): page("Quillmoor cart", link("https://www.quillmoor.com/shop", "Shop")),
    ("www.quillmoor.com", "/shop"): page("Quillmoor shop", "<p>Shop</p>"),
    ("quillmoor.com", "/thanks"): page("Quillmoor thanks", "<p>Thank you</p>"),
    ("www.quillmoor.com", "/thanks"): page("Quillmoor thanks", "<p>Thank you</p>"),

    # A foreign page that shows asks for its picture: the access log tells a page that showed from a request that
    # was only sent.
    ("evil.example", "/steal"): page("Evil", "<p>You should never see this</p><img src='/shown.png' alt=''>"),
    ("evil.example", "/popup"): page("Evil pop-up", "<p>You should never see this</p><img src='/shown.png' alt=''>"),
}


def answer(host, method, target, body):
    """(status, headers, content) for a request."""
    path = target.split("?", 1)[0]
    found = PAGES.get((host, path))
    if found is None:
        return 404, [("Content-Type", "text/html; charset=utf-8")], page("Not found", "<p>Not found</p>").encode()
    if isinstance(found, tuple) and found[0] == "slow":
        time.sleep(found[1])
        found = found[2]
    if isinstance(found, tuple) and found[0] == "script":
        return 200, [("Content-Type", "text/javascript")], found[1].encode()
    elif isinstance(found, tuple) and found[0] == "echo":
        # A form sent here goes on to the given address with its fields as the query.
        return 303, [("Location", found[1] + "?" + body.decode(errors="replace"))], b""
    elif isinstance(found, tuple) and found[0] == "attachment":
        _, name, kind, content = found
        return 200, [("Content-Type", kind), ("Content-Disposition", f'attachment; filename="{name}"')], content
    elif isinstance(found, tuple) and found[0] == "json":
        return 200, [("Content-Type", "application/json")], json.dumps(found[1]).encode()
    elif isinstance(found, tuple) and found[0] == "status":
        return found[1], [("Content-Type", "text/html; charset=utf-8")], found[2].encode()
    elif isinstance(found, tuple):
        _, status, location = found
        return status, [("Location", location)], b""
    return 200, [("Content-Type", "text/html; charset=utf-8")], found.encode()

"""A world of web sites on this machine: the store, the payment provider, a card issuer, a bank hub and its
banks, and hostile hosts, all served from 127.0.0.1 over HTTPS with a certificate made for this run (the banks'
old sites over plain HTTP), for a real Chromium that reaches them through its own resolver rules. Every request
is written to an access log, the oracle of which host was asked for which document.

usage: world.py <folder>
Writes <folder>/world.json once it listens (ports, the certificate's key hash and the Chromium arguments that
lead to it) and <folder>/access.log; serves until its standard input closes or it is told to stop."""

import base64
import hashlib
import http.server
import json
import os
import signal
import socket
import ssl
import subprocess
import sys
import threading

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import site_pages  # noqa: E402

# Hosts answered by the trusted server, by a server whose certificate nobody trusts, by a plain HTTP server
# (site_pages.PLAIN_HOSTS: an address there with http:// reaches the world and its access log) and by a port
# that refuses every connection; every other name does not resolve.
TLS_FAILING_HOSTS = ["badcert.stripe.com"]
REFUSING_HOSTS = ["down.stripe.com"]


def make_certificate(folder, name):
    key, cert = os.path.join(folder, name + ".key"), os.path.join(folder, name + ".crt")
    names = ",".join("DNS:" + host for host in site_pages.HOSTS + TLS_FAILING_HOSTS)
    subprocess.run(["openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes",
                    "-keyout", key, "-out", cert, "-days", "2", "-subj", "/CN=quillmoor test world",
                    "-addext", "subjectAltName=" + names], check=True, capture_output=True)
    return key, cert


def key_hash(cert):
    """The base64 SHA-256 of the certificate's SubjectPublicKeyInfo, as --ignore-certificate-errors-spki-list
    takes it."""
    public = subprocess.run(["openssl", "x509", "-in", cert, "-pubkey", "-noout"], check=True,
                            capture_output=True).stdout
    der = subprocess.run(["openssl", "pkey", "-pubin", "-outform", "der"], input=public, check=True,
                         capture_output=True).stdout
    return base64.b64encode(hashlib.sha256(der).digest()).decode()


class AccessLog:
    def __init__(self, path):
        self.file = open(path, "a", encoding="utf-8", buffering=1)
        self.lock = threading.Lock()

    def write(self, host, method, target, destination):
        with self.lock:
            self.file.write(f"{host} {method} {target} {destination}\n")


def destination(headers):
    """What the request is for, as Chromium's Sec-Fetch-Dest says. Over plain HTTP Chromium sends no Sec-Fetch
    headers; there a document is the request that asks to be upgraded (Upgrade-Insecure-Requests, sent with
    navigations only; no page of the world frames a plain-HTTP page)."""
    if headers.get("Sec-Fetch-Dest"):
        return headers["Sec-Fetch-Dest"]
    return "document" if headers.get("Upgrade-Insecure-Requests") == "1" else "-"


def handler_class(log):
    class Handler(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def answer(self):
            host = (self.headers.get("Host") or "").split(":")[0].lower()
            length = int(self.headers.get("Content-Length") or 0)
            body = self.rfile.read(length) if length else b""
            log.write(host, self.command, self.path, destination(self.headers))
            status, headers, content = site_pages.answer(host, self.command, self.path, body)
            self.send_response(status)
            for name, value in headers:
                self.send_header(name, value)
            self.send_header("Content-Length", str(len(content)))
            self.send_header("Cache-Control", "no-store")
            self.end_headers()
            self.wfile.write(content)

        do_GET = do_POST = do_HEAD = answer

        def log_message(self, *args):
            pass

    return Handler


def serve(log, key=None, cert=None):
    """Serves the world's pages on a port of its own: over TLS with the given certificate, or else plain HTTP."""
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler_class(log))
    server.daemon_threads = True
    if cert:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(cert, key)
        server.socket = context.wrap_socket(server.socket, server_side=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server.server_address[1]


def refusing_port():
    """A port bound but never listening: every connection to it is refused, and no other program can take it
    while the world runs."""
    holder = socket.socket()
    holder.bind(("127.0.0.1", 0))
    return holder, holder.getsockname()[1]


def main():
    folder = os.path.abspath(sys.argv[1])
    os.makedirs(folder, exist_ok=True)
    log = AccessLog(os.path.join(folder, "access.log"))
    key, cert = make_certificate(folder, "world")
    # The same names on a key of its own, which Chromium is not told to trust.
    bad_key, bad_cert = make_certificate(folder, "untrusted")
    port = serve(log, key, cert)
    bad_port = serve(log, bad_key, bad_cert)
    plain_port = serve(log)
    holder, refused_port = refusing_port()
    rules = [f"MAP {host} 127.0.0.1:{port}" for host in site_pages.HOSTS]
    rules += [f"MAP {host} 127.0.0.1:{bad_port}" for host in TLS_FAILING_HOSTS]
    rules += [f"MAP {host} 127.0.0.1:{plain_port}" for host in site_pages.PLAIN_HOSTS]
    rules += [f"MAP {host} 127.0.0.1:{refused_port}" for host in REFUSING_HOSTS]
    rules.append("MAP * ~NOTFOUND")
    spki = key_hash(cert)
    description = {
        "port": port, "untrusted_port": bad_port, "plain_port": plain_port, "refused_port": refused_port,
        "spki": spki,
        "chromium_args": ["--host-resolver-rules=" + ", ".join(rules),
                          "--ignore-certificate-errors-spki-list=" + spki],
    }
    with open(os.path.join(folder, "world.json.part"), "w", encoding="utf-8") as out:
        json.dump(description, out)
    os.replace(os.path.join(folder, "world.json.part"), os.path.join(folder, "world.json"))

    signal.signal(signal.SIGTERM, lambda *_: os._exit(0))
    # Runs until whoever started it closes its standard input (or ends).
    while sys.stdin.buffer.read(4096):
        pass
    holder.close()


if __name__ == "__main__":
    main()

"""Starts the test world (world.py) for a test and reads what it left: its Chromium arguments and its access
log. The world ends when the test closes its standard input, or with the test's process."""

import json
import os
import subprocess
import sys
import time

WORLD = os.path.join(os.path.dirname(os.path.abspath(__file__)), "world.py")


class World:
    def __init__(self, folder):
        self.folder = folder
        os.makedirs(folder, exist_ok=True)
        for name in ("world.json", "access.log"):
            if os.path.exists(os.path.join(folder, name)):
                os.remove(os.path.join(folder, name))
        self.process = subprocess.Popen([sys.executable, WORLD, folder], stdin=subprocess.PIPE)
        description = os.path.join(folder, "world.json")
        deadline = time.monotonic() + 30
        while not os.path.exists(description):
            if self.process.poll() is not None or time.monotonic() > deadline:
                raise RuntimeError("the world did not start")
            time.sleep(0.05)
        with open(description, encoding="utf-8") as f:
            self.description = json.load(f)
        self.chromium_args = self.description["chromium_args"]

    def log_size(self):
        path = os.path.join(self.folder, "access.log")
        return os.path.getsize(path) if os.path.exists(path) else 0

    def log_since(self, offset):
        """The access log's lines written after `offset` (a log_size() taken before)."""
        path = os.path.join(self.folder, "access.log")
        if not os.path.exists(path):
            return []
        with open(path, encoding="utf-8") as f:
            f.seek(offset)
            return f.read().splitlines()

    def stop(self):
        self.process.stdin.close()
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()

"""The DevTools protocol over the pipe Chromium opens with --remote-debugging-pipe: JSON messages ended by a
NUL byte, written to the browser's file descriptor 3 and read from its 4. Nothing here blocks: the owner
polls `fileno()` and calls `read_messages()` when it is readable."""

import json
import os


class CdpPipe:
    def __init__(self, to_browser, from_browser, on_failure=None):
        self.to_browser = to_browser
        self.from_browser = from_browser
        self.buffer = b""
        self.next_id = 0
        self.replies = {}  # command id -> callback(result, error)
        # Called with (method, error) for a command sent without a callback that failed.
        self.on_failure = on_failure or (lambda method, error: None)

    def fileno(self):
        return self.from_browser

    def send(self, method, params=None, session=None, reply=None):
        self.next_id += 1
        message = {"id": self.next_id, "method": method, "params": params or {}}
        if session:
            message["sessionId"] = session
        self.replies[self.next_id] = reply or (lambda result, error: error and self.on_failure(method, error))
        data = json.dumps(message).encode() + b"\0"
        while data:
            data = data[os.write(self.to_browser, data):]
        return self.next_id

    def read_messages(self):
        """The events read so far, as dicts, in order; replies go to their callbacks as they come. None when
        the browser closed the pipe."""
        chunk = os.read(self.from_browser, 1 << 20)
        if not chunk:
            return None
        self.buffer += chunk
        events = []
        while b"\0" in self.buffer:
            raw, self.buffer = self.buffer.split(b"\0", 1)
            message = json.loads(raw)
            if "id" in message:
                callback = self.replies.pop(message["id"], None)
                if callback:
                    events.append(("reply", callback, message.get("result"), message.get("error")))
            else:
                events.append(("event", message))
        return events

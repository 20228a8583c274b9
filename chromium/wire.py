"""The line protocol between the runtime DLL and the bridge: one message per line, UTF-8, fields separated by
tabs; a backslash, tab, line feed or carriage return inside a field is written \\\\, \\t, \\n, \\r."""

ESCAPES = {"\\": "\\\\", "\t": "\\t", "\n": "\\n", "\r": "\\r"}
UNESCAPES = {"\\": "\\", "t": "\t", "n": "\n", "r": "\r"}


def encode(*fields):
    return ("\t".join("".join(ESCAPES.get(c, c) for c in str(f)) for f in fields) + "\n").encode("utf-8")


def decode(line):
    fields = []
    for raw in line.decode("utf-8", "replace").split("\t"):
        out = []
        i = 0
        while i < len(raw):
            if raw[i] == "\\" and i + 1 < len(raw):
                out.append(UNESCAPES.get(raw[i + 1], raw[i + 1]))
                i += 2
            else:
                out.append(raw[i])
                i += 1
        fields.append("".join(out))
    return fields

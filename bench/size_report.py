#!/usr/bin/env python3
"""What takes the space in a linked Windows program: sums the input sections of a GNU ld link map (-Wl,-Map)
by where they came from. Only sections that end up in the stripped file count (no .debug*, no .bss)."""
import re
import sys
from collections import defaultdict

# Output sections that occupy the stripped file. .bss is zero-filled at load and takes no file space.
KEPT = {".text", ".data", ".rdata", ".pdata", ".xdata", ".idata", ".tls", ".CRT", ".rsrc", ".reloc",
        ".eh_frame", ".edata"}

INPUT = re.compile(r"^ (\S+)?\s+0x([0-9a-f]+)\s+0x([0-9a-f]+)\s+(\S.*)$")
OUTPUT = re.compile(r"^(\.\S+)(\s+0x[0-9a-f]+\s+0x[0-9a-f]+)?\s*$")


def part_of(origin: str) -> str:
    """The part of the program an input file belongs to."""
    name = origin.rsplit("/", 1)[-1]
    if "loading_page" in name:
        return "loading page"
    if origin.endswith(".res"):
        return "resources"
    if name.startswith("libquillmoor") or "quillmoor-checkout.dir" in origin:
        return "our code"
    if re.match(r"lib(stdc\+\+|supc\+\+|gcc|gcc_eh)\.a", name):
        return "C++ runtime"
    if re.match(r"lib(kernel32|user32|gdi32|ole32|shell32|shcore|advapi32|msvcrt|ucrt\w*|api-ms\S*)\.a", name):
        return "imports"
    return "C runtime (mingw)"


def parse(path: str):
    by_part = defaultdict(int)
    by_member = defaultdict(int)
    section = None
    pending = None  # an input section whose name was too long for one line
    with open(path, errors="replace") as map_file:
        for line in map_file:
            line = line.rstrip("\n")
            head = OUTPUT.match(line)
            if head and not line.startswith(" "):
                section = head.group(1)
                pending = None
                continue
            if section not in KEPT:
                continue
            if line.startswith(" ") and not line.startswith("  ") and len(line.split()) == 1:
                pending = line.strip()
                continue
            found = INPUT.match(line)
            if not found:
                pending = None
                continue
            size = int(found.group(3), 16)
            origin = found.group(4).strip()
            if origin.startswith("0x") or size == 0:  # a symbol line, not an input section
                continue
            pending = None
            by_part[part_of(origin)] += size
            by_member[origin.rsplit("/", 1)[-1]] += size
    return by_part, by_member


def main() -> int:
    if len(sys.argv) < 2:
        print("usage: size_report.py <link map> [top N members]", file=sys.stderr)
        return 2
    by_part, by_member = parse(sys.argv[1])
    top = int(sys.argv[2]) if len(sys.argv) > 2 else 0
    for part, size in sorted(by_part.items(), key=lambda item: -item[1]):
        print(f"part\t{part}\t{size}")
    for member, size in sorted(by_member.items(), key=lambda item: -item[1])[:top]:
        print(f"member\t{member}\t{size}")
    return 0


if __name__ == "__main__":
    sys.exit(main())

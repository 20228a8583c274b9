"""The same sources give the same quillmoor-checkout.exe, byte for byte, whatever folder they are built in:
builds the program alone in a second tree (in another folder, with the first tree's generator, toolchain and
settings) and compares it with the first tree's.

Arguments: cmake, the source folder, the first tree's program, the second tree's folder, then the configure
arguments. The second tree is kept, so a later run rebuilds only what changed."""

import os
import struct
import subprocess
import sys
import time

cmake, source, first, tree, *configure = sys.argv[1:]
started = time.monotonic()
subprocess.run([cmake, "-S", source, "-B", tree, *configure], check=True, stdout=subprocess.DEVNULL)
subprocess.run([cmake, "--build", tree, "--target", "quillmoor-checkout"], check=True, stdout=subprocess.DEVNULL)
print(f"second tree configured and built in {time.monotonic() - started:.0f} s")

one = open(first, "rb").read()
two = open(os.path.join(tree, "quillmoor-checkout.exe"), "rb").read()
if one == two:
    print(f"ok   the two builds are the same {len(one)} bytes")
    sys.exit(0)

# The PE header's fields that a link time stamp reaches, to say what differs.
header = struct.unpack_from("<I", one, 0x3C)[0]
FIELDS = {header + 8 + i: "TimeDateStamp" for i in range(4)}
FIELDS.update({header + 24 + 64 + i: "CheckSum" for i in range(4)})
differing = [i for i in range(min(len(one), len(two))) if one[i] != two[i]]
print(f"FAIL the builds differ: {len(one)} and {len(two)} bytes, {len(differing)} differing bytes")
for offset in differing[:20]:
    print(f"     offset 0x{offset:x}: {one[offset]:02x} / {two[offset]:02x} {FIELDS.get(offset, '')}")
sys.exit(1)

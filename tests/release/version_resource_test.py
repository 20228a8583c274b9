"""The program's version resource says the project's version (project() in the top CMakeLists.txt): the
numbers and the texts, read back from the built program as Windows would show them.

Arguments: windres, the program, the project's version (major.minor.patch)."""

import re
import subprocess
import sys

windres, program, version = sys.argv[1:4]
resources = subprocess.run([windres, "-i", program, "-O", "rc"], check=True, capture_output=True,
                           text=True).stdout
numbers = ", ".join(version.split(".") + ["0"])
expected = {
    "FILEVERSION": numbers,
    "PRODUCTVERSION": numbers,
    '"FileVersion"': f'"{version}"',
    '"ProductVersion"': f'"{version}"',
}
found = {
    "FILEVERSION": re.findall(r"^\s*FILEVERSION (.*)$", resources, re.M),
    "PRODUCTVERSION": re.findall(r"^\s*PRODUCTVERSION (.*)$", resources, re.M),
    '"FileVersion"': re.findall(r'VALUE "FileVersion", (.*)$', resources, re.M),
    '"ProductVersion"': re.findall(r'VALUE "ProductVersion", (.*)$', resources, re.M),
}
failed = 0
for field, value in expected.items():
    if found[field] == [value]:
        print(f"ok   {field} {value}")
    else:
        failed += 1
        print(f"FAIL {field}: {found[field]!r}, expected [{value!r}]")
sys.exit(1 if failed else 0)

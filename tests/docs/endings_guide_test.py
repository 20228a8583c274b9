"""The parent's guide's endings table (docs/parent-guide.md, "How a run ends") against the checkout's endings
table (state/endings.json).

1. Every ending of the checkout is a row of the guide's table, whether or not the parent cancelled: a row with
   its exit code, whose "You cancelled?" column admits the cancel, and whose "Lines seen" names every line the
   ending writes (by its status word in backticks; "no `X`" names nothing), or says "none" for an ending that
   writes none.
2. Every row of the guide's table with an exit code is some ending's.

The checker first proves on planted guides and tables that it catches each kind of fault, then checks the tree.

usage: endings_guide_test.py <source folder>"""

import copy
import dataclasses
import json
import os
import re
import sys

HEADER = "| Exit code | Lines seen | You cancelled? |"
NAMED = re.compile(r"(\bno\s+)?`([^`]+)`")


@dataclasses.dataclass
class GuideRow:
    text: str
    code: object  # an int, or None for "any other"
    named: set
    none: bool
    cancels: set  # of False (the parent did not cancel) and True


def cells(line):
    return [cell.strip() for cell in line.strip().strip("|").split("|")]


def guide_rows(text):
    lines = text.splitlines()
    start = next((i for i, line in enumerate(lines) if line.startswith(HEADER)), None)
    if start is None:
        return None
    header = cells(lines[start])
    rows = []
    for line in lines[start + 2:]:
        if not line.startswith("|"):
            break
        row = dict(zip(header, cells(line)))
        code, seen, cancel = (row.get(column, "") for column in ("Exit code", "Lines seen", "You cancelled?"))
        named = {quoted.split(" ")[0] for negated, quoted in NAMED.findall(seen) if not negated}
        cancels = {False} if cancel.startswith("no") else {True} if cancel.startswith("yes") else {False, True}
        rows.append(GuideRow(line, int(code) if code.isdigit() else None, named,
                             re.search(r"\bnone\b", seen) is not None, cancels))
    return rows


def fits(row, ending, cancelled):
    words = {line.split(" ")[0] for line in ending["lines"]}
    return (row.code == ending["code"] and cancelled in row.cancels
            and (words <= row.named if words else row.none))


def complaints(guide, table):
    rows = guide_rows(guide)
    if rows is None:
        return [f"the guide has no endings table (a header beginning {HEADER!r})"]
    found = []
    used = set()
    for ending in table["endings"]:
        for cancelled in (False, True):
            matching = [i for i, row in enumerate(rows) if fits(row, ending, cancelled)]
            used.update(matching)
            if not matching:
                lines = ", ".join(ending["lines"]) or "no line"
                after = ", the parent having cancelled" if cancelled else ""
                found.append(f"\"{ending['name']}\" ({lines}; {ending['code']}{after}): no row of the guide's "
                             f"table has its exit code and names its lines")
    for i, row in enumerate(rows):
        if row.code is not None and i not in used:
            found.append(f"the guide's row {row.text[:60]!r}… is no ending of the table")
    return found


def planted_guide(guide, old, new):
    if old not in guide:
        raise SystemExit(f"FAIL planted case out of date: the guide no longer holds {old!r}")
    return guide.replace(old, new, 1)


def with_ending(table, **ending):
    planted = copy.deepcopy(table)
    planted["endings"].append(ending)
    return planted


def main():
    root = sys.argv[1]
    guide = open(os.path.join(root, "docs", "parent-guide.md"), encoding="utf-8").read()
    table = json.load(open(os.path.join(root, "state", "endings.json"), encoding="utf-8"))

    # Each planted case holds one fault; the checker must name it.
    planted = [
        ("an exit code changed in the guide", planted_guide(guide, "| 15 | none |", "| 16 | none |"), table,
         "\"no window\""),
        ("a line the guide leaves out", planted_guide(guide, "| 14 | `NORUNTIME` (never after `READY`) |",
                                                      "| 14 | (never after `READY`) |"), table, "\"no runtime\""),
        ("a cancel the guide reads otherwise",
         planted_guide(guide, "| 0 | `CLOSED` last | yes (your close message", "| 0 | `CLOSED` last | no (your close message"),
         table, "the parent having cancelled"),
        ("a row of the guide no ending has",
         planted_guide(guide, "\n| any other, or none |", "\n| 13 | `CLOSED` | — | x | y |\n| any other, or none |"),
         table, "'| 13 | `CLOSED`"),
        ("an ending the guide lacks", guide,
         with_ending(table, name="timed out", cause="timedOut", lines=["TIMEOUT", "CLOSED"], code=0), "\"timed out\""),
        ("a failure written as a close", guide,
         with_ending(table, name="failure as a close", cause="failed", code=0,
                     lines=["FAILCODE unknown", "LOADFAIL web error 0", "CLOSED"]), "\"failure as a close\""),
        ("an ending writing nothing where the guide's row has a line", guide,
         with_ending(table, name="silent paid", cause="paid", lines=[], code=10), "\"silent paid\""),
        ("no endings table", planted_guide(guide, HEADER, "| Code | Lines seen | You cancelled? |"), table,
         "no endings table"),
    ]
    failed = 0
    for name, planted_text, planted_table, expected in planted:
        found = complaints(planted_text, planted_table)
        if not any(expected in complaint for complaint in found):
            failed += 1
            print(f"FAIL planted: {name}: expected a complaint naming {expected!r}, got {found!r}")
        else:
            print(f"ok   planted: {name}")

    found = complaints(guide, table)
    for complaint in found:
        print(f"FAIL {complaint}")
    if not found:
        print(f"ok   the guide's table holds every one of the {len(table['endings'])} endings, and no other")
    sys.exit(1 if failed or found else 0)


main()

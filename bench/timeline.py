#!/usr/bin/python3
"""Draws one timeline of the ordinary and the prepared start from a run of bench/run --prepared: which step waits
for which, and how long the customer waits from the address to LOADED.

    bench/timeline.py <the run's JSON> <picture.png or .svg>

Debian's python3-matplotlib (scripts/install-deps), hence Debian's own Python."""

import json
import sys

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402
from matplotlib.patches import Patch  # noqa: E402

STARTUP, HIDDEN, WAITING, PAGE, CUSTOMER = "#9e9e9e", "#cfcfcf", "#f1e3b0", "#4c72b0", "#c0392b"
PAGE_ALONE = "#1f3a66"
ROW_STEP = 1.45
PANELS = (("standin", "The stand-in, a Windows-like start-up ({hop} + {hop} ms) and a {page} ms page"),
          ("chromium", "Chromium, the test world's demo page"))


def spans(case, moments):
    """(start, end, colour, hatch) of each step of one start, in seconds."""
    ready, written, shown, loaded = (moments[name] / 1000 for name in
                                     ("READY", "address written", "window shown", "LOADED"))
    if case == "ordinary":
        return [(0, ready, STARTUP, None), (ready, loaded, PAGE, None)]
    return [(0, ready, HIDDEN, "//"), (ready, written, WAITING, None), (written, loaded, PAGE, None)]


LEGEND = [(STARTUP, None, "browser start-up, window shown"), (HIDDEN, "//", "browser start-up, window hidden"),
          (WAITING, None, "ready, waiting for the address"), (PAGE, None, "the window shown, the page loading"),
          (PAGE_ALONE, None, "the page's own load, as the browser saw it")]


def label_moments(axis, moments, y, end):
    """READY, address, shown and LOADED under the bar; a label too close to the one before goes a line lower."""
    marks = sorted([(moments["READY"], "READY"), (moments["address written"], "address"),
                    (moments["window shown"], "shown"), (moments["LOADED"], "LOADED")])
    last, line = None, 0
    for at, word in marks:
        at /= 1000
        axis.plot([at, at], [y - 0.3, y + 0.3], color="black", linewidth=0.8)
        line = (line + 1) % 3 if last is not None and at - last < 0.1 * end else 0
        axis.text(at, y - 0.33 - 0.15 * line, word, fontsize=7, ha="center", va="top")
        last = at


def draw(record, path):
    panels = [(name, title) for name, title in PANELS if record.get(name, {}).get("timeline")]
    figure, axes = plt.subplots(len(panels), 1, figsize=(10, 3.2 * len(panels) + 0.6), squeeze=False)
    for axis, (name, title) in zip(axes[:, 0], panels):
        rows = {entry["case"]: entry["moments"] for entry in record[name]["timeline"]}
        order = [case for case in ("prepared", "ordinary") if case in rows]
        end = max(moments["LOADED"] for moments in rows.values()) / 1000
        for index, case in enumerate(order):
            y = ROW_STEP * index
            moments = rows[case]
            for start, stop, colour, hatch in spans(case, moments):
                axis.barh(y, stop - start, left=start, height=0.42, color=colour, hatch=hatch, edgecolor="#555555",
                          linewidth=0.5)
            if "Navigate (bridge)" in moments:
                asked, done = moments["Navigate (bridge)"] / 1000, moments["page loaded (bridge)"] / 1000
                axis.barh(y - 0.25, done - asked, left=asked, height=0.07, color=PAGE_ALONE)
            label_moments(axis, moments, y, end)
            written, loaded = moments["address written"] / 1000, moments["LOADED"] / 1000
            axis.annotate("", xy=(loaded, y + 0.34), xytext=(written, y + 0.34),
                          arrowprops=dict(arrowstyle="<->", color=CUSTOMER, linewidth=1.4, shrinkA=0, shrinkB=0))
            axis.text(loaded, y + 0.4, f"the customer waits {loaded - written:.2f} s", color=CUSTOMER, fontsize=8,
                      ha="right", va="bottom")
        axis.set_yticks([ROW_STEP * index for index in range(len(order))])
        axis.set_yticklabels([f"{case}\nstart" for case in order])
        axis.set_ylim(-0.85, ROW_STEP * (len(order) - 1) + 0.75)
        axis.set_xlim(0, end * 1.02)
        axis.set_xlabel("seconds from the checkout process's start")
        axis.set_title(title.format(hop=record.get("startup_hop_ms"), page=record.get("page_ms")), fontsize=10,
                       loc="left")
        axis.spines[["top", "right"]].set_visible(False)
        axis.grid(axis="x", color="#eeeeee")
        axis.set_axisbelow(True)
    handles = [Patch(facecolor=colour, hatch=hatch, edgecolor="#555555", linewidth=0.5, label=label)
               for colour, hatch, label in LEGEND]
    figure.legend(handles=handles, loc="lower center", ncol=3, fontsize=8, frameon=False)
    figure.tight_layout(rect=(0, 0.08, 1, 1))
    figure.savefig(path, dpi=110, metadata={"Software": None} if path.endswith(".png") else None)


def main():
    if len(sys.argv) != 3:
        raise SystemExit(__doc__)
    with open(sys.argv[1], encoding="utf-8") as run:
        draw(json.load(run), sys.argv[2])


if __name__ == "__main__":
    main()

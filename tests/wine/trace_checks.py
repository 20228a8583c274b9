"""Checks of the stand-in's trace, shared by the suites that run the program on it: each takes the trace's
lines and the status lines and gives a list of complaints, empty when the check holds."""

import os
import re

from checkout_rig import compare


def check_trace_has(*patterns):
    def check(trace, lines):
        return [f"no trace line matches {p!r}" for p in patterns
                if not any(re.fullmatch(p, line) for line in trace)]
    return check


def check_trace_lacks(*patterns):
    def check(trace, lines):
        return [f"trace line {line!r} matches {p!r}" for p in patterns for line in trace
                if re.fullmatch(p, line)]
    return check


def check_trace_count(pattern, expected):
    def check(trace, lines):
        found = [line for line in trace if re.fullmatch(pattern, line)]
        return [] if len(found) == expected else [f"{len(found)} trace lines match {pattern!r}, expected {expected}"]
    return check


def check_trace_order(*patterns):
    """Lines matching the patterns, in this order (others may come between)."""
    def check(trace, lines):
        at = 0
        for pattern in patterns:
            while at < len(trace) and not re.fullmatch(pattern, trace[at]):
                at += 1
            if at == len(trace):
                return [f"no trace line matches {pattern!r} after the ones before it"]
            at += 1
        return []
    return check


def judge(run, row, trace_file, complaints=()):
    """What is wrong with a run of the program on the stand-in: its lines and exit code against the row's, a
    scenario the stand-in refused, and the row's checks of the trace; the trace's path when anything is."""
    complaints = [*complaints, *compare(run, row["lines"], row["code"])]
    trace = open(trace_file, encoding="utf-8").read().splitlines() if os.path.exists(trace_file) else []
    if any(line.startswith("error ") for line in trace):
        complaints.append(f"the stand-in refused the scenario: {[l for l in trace if l.startswith('error ')]}")
    for check in row.get("checks", []):
        complaints += check(trace, run.lines)
    if complaints:
        complaints.append(f"trace: {trace_file}")
    return complaints

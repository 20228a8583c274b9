"""Figures from interleaved rounds: each case's median, and its quotient against the floor measured round by
round, with a confidence interval for that quotient's median."""

import math
import statistics


def median_of(runs, case, key):
    values = [run[key] for run in runs if run["case"] == case]
    return statistics.median(values) if values else float("nan")


def paired_ratios(runs, case, key, base="floor"):
    """The case against the base (the floor) of the same round, one quotient per round.

    The machines drift: within one run the floor's own median over a minute moves from 140 to 200 ms and back,
    so a quotient of whole-run medians depends on which runs met a slow minute. The cases of one round run within
    about a second of each other, so a round's quotient carries little of that drift."""
    floor = {run["round"]: run[key] for run in runs if run["case"] == base}
    return sorted(run[key] / floor[run["round"]] for run in runs
                  if run["case"] == case and floor.get(run["round"], 0) > 0)


def median_interval(values, coverage=0.90):
    """The median of sorted values and a distribution-free confidence interval for it: the order statistics
    x(k) and x(n+1-k), with the largest k at which the binomial tails still leave the coverage."""
    n = len(values)
    if n == 0:
        return float("nan"), float("nan"), float("nan")
    tail = (1 - coverage) / 2
    k, below = 0, 0.0  # below: P(fewer than k+1 of n values fall under the median)
    while k + 1 <= n // 2:
        below += math.comb(n, k) / 2 ** n
        if below > tail:
            break
        k += 1
    low, high = max(0, k - 1), min(n - 1, n - k)
    return statistics.median(values), values[low], values[high]


def per_round(runs, case, base="floor"):
    """The median of the case's per-round start-up quotients against the base, and that figure as the table
    shows it, with its interval."""
    ratio, low, high = median_interval(paired_ratios(runs, case, "until", base))
    return ratio, f"{ratio:.3f} [{low:.3f}, {high:.3f}]"

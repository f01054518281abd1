#!/usr/bin/env python3
"""compare_builds.py -- BM_Speed of two builds, interleaved, medians.

    bench/compare_builds.py BEFORE/quarvel-bench AFTER/quarvel-bench [ROUNDS]

Runs the program's own path (fast_ms) of createMap, quick view, polygon mode
and full detail by day in both builds, round after round, alternating which
goes first, so that a machine shared with other work slows both alike; prints
the median of each side and the change.
"""
import json
import statistics
import subprocess
import sys

STAGES = ["createMap", "quickViewDay", "polygonDay", "fullDetailDay"]


def run(binary: str) -> dict:
    out = subprocess.run(
        [binary, "--benchmark_filter=BM_Speed/(" + "|".join(STAGES) + ")/", "--benchmark_format=json",
         "--benchmark_min_time=0.1"],
        check=True, capture_output=True, text=True).stdout
    return {b["name"].split("/")[1]: b["fast_ms"] for b in json.loads(out)["benchmarks"]}


def main() -> int:
    before, after = sys.argv[1], sys.argv[2]
    rounds = int(sys.argv[3]) if len(sys.argv) > 3 else 7
    times = {side: {stage: [] for stage in STAGES} for side in ("before", "after")}
    for round_ in range(rounds):
        order = [("before", before), ("after", after)]
        if round_ % 2:
            order.reverse()
        for side, binary in order:
            for stage, ms in run(binary).items():
                times[side][stage].append(ms)
    print(f"{'stage':16} {'before ms':>10} {'after ms':>10} {'change':>8}   ({rounds} rounds, medians)")
    for stage in STAGES:
        b = statistics.median(times["before"][stage])
        a = statistics.median(times["after"][stage])
        print(f"{stage:16} {b:10.3f} {a:10.3f} {100 * (a - b) / b:+7.1f}%")
    return 0


if __name__ == "__main__":
    sys.exit(main())

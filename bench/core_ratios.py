"""The C++ core against RapidJSON and simdjson: runs bench/core_bench and prints its ratios.

    python bench/core_ratios.py build/bench/bench/core_bench [--repetitions N]

Every benchmark of one workload counts the bytes of the workload's notation, its content, so
the ratio of two rates is the ratio of the times each takes for the same content. The medians
of a few repetitions are compared.
"""

from __future__ import annotations

import argparse
import json
import subprocess
import sys
import tempfile
from pathlib import Path

# (measure, ours, theirs, goal): `ours` must reach `goal` times the rate of `theirs`; with
# `theirs` None, `goal` is a rate in MB/s of notation.
GOALS = [
    ("reader (model) vs RapidJSON DOM, W1", "NotationReader/W1", "RapidJsonDom/J1", 2.0),
    ("reader (model) vs simdjson DOM, W1", "NotationReader/W1", "SimdjsonDom/J1", 0.5),
    ("reader (tape) vs RapidJSON DOM, W1", "NotationToTape/W1", "RapidJsonDom/J1", 2.0),
    ("reader (tape) vs simdjson DOM, W1", "NotationToTape/W1", "SimdjsonDom/J1", 0.5),
    ("reader (model) vs RapidJSON DOM, W2", "NotationReader/W2", "RapidJsonDom/J2", 2.0),
    ("reader (model) vs simdjson DOM, W2", "NotationReader/W2", "SimdjsonDom/J2", 0.5),
    ("reader (tape) vs RapidJSON DOM, W2", "NotationToTape/W2", "RapidJsonDom/J2", 2.0),
    ("reader (tape) vs simdjson DOM, W2", "NotationToTape/W2", "SimdjsonDom/J2", 0.5),
    ("notation writer vs RapidJSON writer, W1", "NotationWriter/W1", "RapidJsonWriter/J1", 2.0),
    ("notation writer vs RapidJSON writer, W2", "NotationWriter/W2", "RapidJsonWriter/J2", 2.0),
    ("structured JSON writer vs RapidJSON writer, W1", "StructuredWriter/J1",
     "RapidJsonWriter/J1", 2.0),
    ("structured JSON writer vs RapidJSON writer, W2", "StructuredWriter/J2",
     "RapidJsonWriter/J2", 2.0),
    ("JSON value writer vs RapidJSON writer, W3 document", "DocumentWriter/W3",
     "RapidJsonWriter/W3", 2.0),
    ("tarvik_parse end to end, W1 (MB/s)", "CLibrary/tarvik_parse/W1", None, 280.0),
    ("tarvik_parse end to end, W2 (MB/s)", "CLibrary/tarvik_parse/W2", None, 280.0),
]

# Shown for what they tell, without a goal.
NOTES = [
    ("model records alone, made and dropped (W1)", "ModelRecordsOnly/W1"),
    ("tarvik_to_json end to end, W3 (MB/s)", "CLibrary/tarvik_to_json/W3"),
    ("tarvik_from_json end to end, W3 (MB/s)", "CLibrary/tarvik_from_json/W3"),
]


def run(binary: str, repetitions: int) -> dict[str, float]:
    """The median content rate (bytes/s) of every benchmark."""
    with tempfile.TemporaryDirectory() as folder:
        out = Path(folder) / "results.json"
        subprocess.run([binary, f"--benchmark_repetitions={repetitions}",
                        "--benchmark_report_aggregates_only=true",
                        f"--benchmark_out={out}", "--benchmark_out_format=json"],
                       check=True, stdout=subprocess.DEVNULL)
        results = json.loads(out.read_text())["benchmarks"]
    return {r["run_name"]: r["bytes_per_second"] for r in results
            if r.get("aggregate_name") == "median"}


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("binary")
    parser.add_argument("--repetitions", type=int, default=5)
    args = parser.parse_args()
    rates = run(args.binary, args.repetitions)

    rows = [["Measure", "tarvik", "peer", "ratio", "goal", "met"], ["---"] * 6]
    failed = []
    for measure, ours, theirs, goal in GOALS:
        mine = rates[ours] / 1e6
        if theirs is None:
            ratio, peer = mine, ""
        else:
            ratio, peer = mine / (rates[theirs] / 1e6), f"{rates[theirs] / 1e6:.0f} MB/s"
        met = ratio >= goal
        if not met:
            failed.append(measure)
        rows.append([measure, f"{mine:.0f} MB/s", peer, f"{ratio:.2f}", f">= {goal:g}",
                     "yes" if met else "NO"])
    for measure, name in NOTES:
        rows.append([measure, f"{rates[name] / 1e6:.0f} MB/s", "", "", "", ""])
    widths = [max(len(row[c]) for row in rows) for c in range(len(rows[0]))]
    print(f"C++ core, medians of {args.repetitions} repetitions; rates in MB of notation "
          "(the same content for every contender) per second")
    for row in rows:
        print("| " + " | ".join(cell.ljust(w) for cell, w in zip(row, widths)) + " |")
    print("every C++ goal met" if not failed else f"C++ goals not met: {', '.join(failed)}")
    return 0


if __name__ == "__main__":
    sys.exit(main())

"""tarvik against orjson and json on the same content, side by side in one process.

Each measure runs tarvik and its peers in turn, round after round (the order rotating from
round to round), with the garbage collector on, and compares the medians. The peers get the same
content as JSON: the structured JSON that `tarvik.parse` gives for W1 and W2, the document JSON
that `to_json` returns for W3. One table shows the ratios (tarvik's time over the peer's; lower
is better) against the goals, then peak memory and how each function scales with ten times
more data.

    python bench/compare.py            # the whole table
    python bench/compare.py --quick    # the time ratios only: no memory, no scaling
"""

from __future__ import annotations

import argparse
import gc
import json
import os
import statistics
import subprocess
import sys
import tempfile
import time
from dataclasses import dataclass
from pathlib import Path
from typing import Any, Callable

import orjson
import tarvik

sys.path.insert(0, str(Path(__file__).resolve().parent))
import workloads  # noqa: E402

# The sizes of the workloads; the scaling check uses ten times each.
W1_RECORDS = 100_000
W2_MESSAGES = 1_000
W3_ORDERS = 10_000


def compact_json(value: Any) -> str:
    """What json writes for the same content as orjson: compact, UTF-8 unescaped."""
    return json.dumps(value, separators=(",", ":"), ensure_ascii=False)


_texts: dict[tuple[str, int], str] = {}


def text_of(name: str, scale: int) -> str:
    """A notation workload, made once per size: str objects cost the collector nothing."""
    key = (name, scale)
    if key not in _texts:
        if name == "W1":
            _texts[key] = workloads.table_notation(W1_RECORDS * scale)
        elif name == "W1u":
            _texts[key] = workloads.table_notation(W1_RECORDS * scale, non_ascii=True)
        elif name == "W2":
            _texts[key] = workloads.chatter_notation(W2_MESSAGES * scale)
        else:
            _texts[key] = tarvik.from_json(workloads.orders_document(W3_ORDERS * scale))
    return _texts[key]


# The inputs of one measure at one size. Each measure makes its own and drops them when it is
# done, so that no measure runs beside another's millions of live objects, which every full
# collection of the garbage collector would walk.

def parse_inputs(name: str) -> Callable[[int], dict[str, Any]]:
    def make(scale: int) -> dict[str, Any]:
        text = text_of(name, scale)
        encoded = orjson.dumps(tarvik.parse(text))
        return {"text": text, "json": encoded, "json_text": encoded.decode()}
    return make


def data_message_inputs(scale: int) -> dict[str, Any]:
    return {"message": tarvik.parse(text_of("W1", scale))[1]}


def chatter_message_inputs(scale: int) -> dict[str, Any]:
    return {"messages": tarvik.parse(text_of("W2", scale))}


def to_json_inputs(scale: int) -> dict[str, Any]:
    text = text_of("W3", scale)
    encoded = orjson.dumps(tarvik.to_json(text))
    return {"text": text, "json": encoded, "json_text": encoded.decode()}


def from_json_inputs(scale: int) -> dict[str, Any]:
    return {"document": workloads.orders_document(W3_ORDERS * scale)}


Call = Callable[[dict[str, Any]], Callable[[], Any]]


@dataclass
class Measure:
    """One row: tarvik's call, the orjson call it is held against and the json call."""

    name: str
    peer: str
    must: float
    aim: float
    inputs: Callable[[int], dict[str, Any]]
    tarvik: Call
    orjson: Call
    json: Call


def each(function: Callable[[Any], Any], items: list[Any]) -> Callable[[], Any]:
    """One call per item: the per-message measures."""
    return lambda: [function(item) for item in items]


MEASURES = [
    Measure("parse(W1)", "orjson.loads(J1)", 1.2, 1.0, parse_inputs("W1"),
            lambda i: lambda: tarvik.parse(i["text"]),
            lambda i: lambda: orjson.loads(i["json"]),
            lambda i: lambda: json.loads(i["json_text"])),
    Measure("parse(W1u)", "orjson.loads(J1u)", 1.2, 1.0, parse_inputs("W1u"),
            lambda i: lambda: tarvik.parse(i["text"]),
            lambda i: lambda: orjson.loads(i["json"]),
            lambda i: lambda: json.loads(i["json_text"])),
    Measure("parse(W2)", "orjson.loads(J2)", 1.0, 0.7, parse_inputs("W2"),
            lambda i: lambda: tarvik.parse(i["text"]),
            lambda i: lambda: orjson.loads(i["json"]),
            lambda i: lambda: json.loads(i["json_text"])),
    Measure("serialize(W1 Data)", "orjson.dumps(same)", 1.5, 1.0, data_message_inputs,
            lambda i: lambda: tarvik.serialize(i["message"]),
            lambda i: lambda: orjson.dumps(i["message"]),
            lambda i: lambda: compact_json(i["message"])),
    Measure("serialize(each W2)", "orjson.dumps(each)", 1.5, 1.0, chatter_message_inputs,
            lambda i: each(tarvik.serialize, i["messages"]),
            lambda i: each(orjson.dumps, i["messages"]),
            lambda i: each(compact_json, i["messages"])),
    Measure("to_json(W3 notation)", "orjson.loads(doc)", 1.2, 0.8, to_json_inputs,
            lambda i: lambda: tarvik.to_json(i["text"]),
            lambda i: lambda: orjson.loads(i["json"]),
            lambda i: lambda: json.loads(i["json_text"])),
    Measure("from_json(W3)", "orjson.dumps(W3)", 2.5, 1.5, from_json_inputs,
            lambda i: lambda: tarvik.from_json(i["document"]),
            lambda i: lambda: orjson.dumps(i["document"]),
            lambda i: lambda: compact_json(i["document"])),
]


CLOCKS = {"cpu": time.process_time, "wall": time.perf_counter}
clock = CLOCKS["cpu"]


def median_times(calls: list[Callable[[], Any]], rounds: int) -> list[float]:
    """The median time of each call over `rounds` rounds, the calls taking turns. A result
    is dropped only after the clock has stopped, so freeing it is not timed."""
    times: list[list[float]] = [[] for _ in calls]
    for r in range(rounds):
        for k in range(len(calls)):
            index = (r + k) % len(calls)
            start = clock()
            result = calls[index]()
            times[index].append(clock() - start)
            del result
    return [statistics.median(t) for t in times]


def verdict(ratio: float, must: float, aim: float) -> str:
    if ratio <= aim:
        return "aim"
    return "must" if ratio <= must else "FAIL"


@dataclass
class Row:
    measure: str
    peer: str
    tarvik: str
    other: str
    ratio: float
    must: float
    aim: float
    json_ratio: float | None = None

    def cells(self) -> list[str]:
        json_cell = "" if self.json_ratio is None else (
            f"{self.json_ratio:.2f} {'ok' if self.json_ratio < 1.0 else 'FAIL'}")
        return [self.measure, self.peer, self.tarvik, self.other, f"{self.ratio:.2f}",
                f"{self.must:g}", f"{self.aim:g}", verdict(self.ratio, self.must, self.aim),
                json_cell]


HEADER = ["Measure", "Peer", "tarvik", "peer", "ratio", "Must", "Aim", "goal", "vs json"]


def print_table(rows: list[Row]) -> None:
    lines = [HEADER, ["---"] * len(HEADER)] + [row.cells() for row in rows]
    widths = [max(len(line[c]) for line in lines) for c in range(len(HEADER))]
    for line in lines:
        print("| " + " | ".join(cell.ljust(w) for cell, w in zip(line, widths)) + " |")


def measure_rows(m: Measure, rounds: int, scaling: bool) -> tuple[Row, Row | None]:
    """The ratio row of one measure and, with `scaling`, its ten-times-more-data row."""
    inputs = m.inputs(1)
    mine, peer, standard = median_times([m.tarvik(inputs), m.orjson(inputs), m.json(inputs)],
                                        rounds)
    del inputs
    row = Row(m.name, m.peer, f"{mine * 1e3:.1f} ms", f"{peer * 1e3:.1f} ms", mine / peer,
              m.must, m.aim, mine / standard)
    if not scaling:
        return row, None
    # The peer is timed at both sizes too: how it grows on this machine (its caches, the
    # garbage collector walking ten times the objects) is the yardstick for ours.
    inputs = m.inputs(10)
    large, peer_large = median_times([m.tarvik(inputs), m.orjson(inputs)], max(5, rounds // 2))
    del inputs
    return row, Row(f"{m.name} x10 data", f"itself (orjson x{peer_large / peer:.1f})",
                    f"{large * 1e3:.0f} ms", f"{mine * 1e3:.1f} ms", large / mine, 12, 10)


# --- Peak memory: each call in a fresh interpreter, from an input read from a file ----------

# Each call with its input in the form it takes best: orjson bytes, the others str.
PEAK_CALLS = {
    "parse": (tarvik.parse, str),
    "orjson.loads": (orjson.loads, bytes),
    "json.loads": (json.loads, str),
}


def resident_kib(field: str) -> int:
    for line in Path("/proc/self/status").read_text().splitlines():
        if line.startswith(field + ":"):
            return int(line.split()[1])
    raise RuntimeError(f"no {field} in /proc/self/status")


def peak_child(call: str, path: str) -> None:
    """Prints how far the resident size rose above its level before the call."""
    function, kind = PEAK_CALLS[call]
    data = Path(path).read_bytes() if kind is bytes else Path(path).read_text()
    gc.collect()
    Path("/proc/self/clear_refs").write_text("5")  # restarts the peak at the current size
    before = resident_kib("VmRSS")
    result = function(data)
    print(resident_kib("VmHWM") - before)
    del result


def peak_kib(call: str, path: str, repeats: int = 3) -> float:
    runs = [int(subprocess.run([sys.executable, __file__, "--peak-child", call, path],
                               check=True, capture_output=True, text=True).stdout)
            for _ in range(repeats)]
    return statistics.median(runs)


def memory_row() -> Row:
    with tempfile.TemporaryDirectory() as folder:
        notation = os.path.join(folder, "w1.txt")
        structured = os.path.join(folder, "j1.json")
        Path(notation).write_text(text_of("W1", 1))
        Path(structured).write_bytes(orjson.dumps(tarvik.parse(text_of("W1", 1))))
        mine = peak_kib("parse", notation)
        peer = peak_kib("orjson.loads", structured)
        standard = peak_kib("json.loads", structured)
    return Row("peak memory of parse(W1)", "orjson.loads(J1)", f"{mine / 1024:.1f} MiB",
               f"{peer / 1024:.1f} MiB", mine / peer, 1.5, 1.2, mine / standard)


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--rounds", type=int, default=11, help="rounds per measure")
    parser.add_argument("--quick", action="store_true", help="time ratios only")
    parser.add_argument("--clock", choices=CLOCKS, default="cpu",
                        help="cpu: this process's processor time, steadier on a busy machine "
                        "(default); wall: elapsed time")
    parser.add_argument("--only", help="run only the measures whose name contains this")
    parser.add_argument("--peak-child", nargs=2, metavar=("CALL", "FILE"), help=argparse.SUPPRESS)
    args = parser.parse_args()
    if args.peak_child:
        peak_child(*args.peak_child)
        return 0

    global clock
    clock = CLOCKS[args.clock]
    print(f"tarvik against orjson {orjson.__version__} and json, CPython "
          f"{sys.version.split()[0]}; medians of {args.rounds} rounds, {args.clock} time; "
          "ratio = tarvik / peer, lower is better", flush=True)
    rows, scaling_rows = [], []
    for m in MEASURES:
        if args.only and args.only not in m.name:
            continue
        row, scaled = measure_rows(m, args.rounds, not args.quick)
        rows.append(row)
        if scaled:
            scaling_rows.append(scaled)
    if not args.quick and not args.only:
        rows.append(memory_row())
    rows += scaling_rows
    print_table(rows)
    failed = [row.measure for row in rows
              if row.ratio > row.must or (row.json_ratio is not None and row.json_ratio >= 1.0)]
    print("every Must goal met" if not failed else f"goals not met: {', '.join(failed)}")
    return 0


if __name__ == "__main__":
    sys.exit(main())

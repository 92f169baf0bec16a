"""The benchmark workloads, made in code and the same on every run.

bench/workloads.h makes the same content for the C++ benchmarks: both draw from the same small
generator in the same order. `python bench/workloads.py NAME [SIZE]` prints one workload, so the
two can be compared byte for byte (scripts/bench does).

- W1 table: a schema `users` and one data block of `records` rows of short values, about a sixth
  of them empty; W1u is the same with about 5 % of the names non-ASCII.
- W2 chatter: `messages` small messages, calls with 2 to 4 arguments and results with 2 or 3
  columns and 1 to 3 records, one after the other.
- W3 document: {"page": 1, "orders": [...]} with `orders` orders, each with an id, a total, a
  nested customer object and five line objects.
"""

from __future__ import annotations

import json
import sys
from typing import Any


class Draws:
    """A 31-bit linear congruential generator: cheap, and easy to repeat exactly in C++."""

    def __init__(self, seed: int) -> None:
        self.state = seed

    def below(self, bound: int) -> int:
        self.state = (self.state * 1103515245 + 12345) & 0x7FFFFFFF
        return (self.state >> 8) % bound


NAMES = [
    "Ann", "Bob", "Cara", "Dan", "Eve", "Finn", "Gus", "Hana", "Ivo", "Jill", "Kai", "Lena",
    "Max", "Nia", "Otto", "Pia", "Quin", "Rosa", "Sam", "Tess", "Ugo", "Vera", "Walt", "Xena",
    "Yuri", "Zoe", "Abel", "Bea", "Cyd", "Dora", "Emil", "Fay",
]
WIDE_NAMES = ["Zoë", "José", "Łukasz", "Søren", "Jürgen", "François", "李娜", "Ørjan"]
FUNCTIONS = ["get_weather", "find_user", "send_mail", "list_files", "add", "search", "book",
             "convert"]
ARGUMENT_KEYS = ["city", "days", "unit", "lang", "limit", "query", "user", "page"]
COLUMNS = ["id", "name", "temp", "sky", "count", "score", "city", "note"]
TYPE_WORDS = ["int", "str", "float", "any"]
WORDS = ["sunny", "rain", "Paris", "Oslo", "ok", "done", "x", "blue", "alpha", "beta", "42a",
         "n/a", "fog", "Lima", "yes", "no"]
CITIES = ["Oslo", "Lima", "Paris", "Quito", "Turin", "Accra", "Hanoi", "Perth"]

TABLE_HEADER = ("[SCHEMA:users]\n"
                "id:int|name:str|email:str|score:float|active:any|team:@teams.id\n"
                "[DATA]\n")


def table_notation(records: int = 100_000, non_ascii: bool = False) -> str:
    """W1 (or W1u with `non_ascii`): the schema and one data block of `records` rows."""
    draws = Draws(1)
    lines = [TABLE_HEADER]
    for i in range(records):
        name_index = draws.below(len(NAMES))
        wide = draws.below(20) == 0
        wide_index = draws.below(len(WIDE_NAMES))
        name = WIDE_NAMES[wide_index] if non_ascii and wide else NAMES[name_index]
        email = f"{NAMES[name_index].lower()}{draws.below(100)}@example.com"
        score_whole = draws.below(100)
        score = f"{score_whole}.{draws.below(10)}"
        active = "true" if draws.below(2) == 1 else "false"
        team = str(draws.below(50) + 1)
        cells = [name, email, score, active, team]
        for k in range(len(cells)):
            if draws.below(5) == 0:
                cells[k] = "_"
        lines.append(f"{i + 1}|{'|'.join(cells)}\n")
    return "".join(lines)


def _call(draws: Draws) -> str:
    function = FUNCTIONS[draws.below(len(FUNCTIONS))]
    count = 2 + draws.below(3)
    first_key = draws.below(len(ARGUMENT_KEYS))
    lines = ["[CALL]\n", f"[{function}]\n"]
    for k in range(count):
        key = ARGUMENT_KEYS[(first_key + k) % len(ARGUMENT_KEYS)]
        value = str(draws.below(1000)) if draws.below(2) == 0 else WORDS[draws.below(len(WORDS))]
        lines.append(f"{key}:{value}\n")
    return "".join(lines)


def _cell(draws: Draws, type_word: str) -> str:
    if type_word == "int":
        return str(draws.below(1000))
    if type_word == "float":
        whole = draws.below(100)
        return f"{whole}.{draws.below(10)}"
    return WORDS[draws.below(len(WORDS))]


def _result(draws: Draws) -> str:
    width = 2 + draws.below(2)
    first_column = draws.below(len(COLUMNS))
    types = [TYPE_WORDS[draws.below(len(TYPE_WORDS))] for _ in range(width)]
    names = [COLUMNS[(first_column + k) % len(COLUMNS)] for k in range(width)]
    header = "|".join(f"{n}:{t}" for n, t in zip(names, types))
    lines = ["[RESULT]\n", f"[{header}]\n"]
    for _ in range(1 + draws.below(3)):
        lines.append("|".join(_cell(draws, t) for t in types) + "\n")
    failed = draws.below(10) == 0
    lines.append("[STATUS:str]\n")
    lines.append("ERROR\n[ERROR:str]\nnot found\n" if failed else "SUCCESS\n[ERROR:str]\n")
    return "".join(lines)


def chatter_notation(messages: int = 1_000) -> str:
    """W2: calls and results in turn, `messages` in all, each followed by an empty line."""
    draws = Draws(2)
    parts = []
    for k in range(messages):
        parts.append(_call(draws) if k % 2 == 0 else _result(draws))
        parts.append("\n")
    return "".join(parts)


def _price(draws: Draws, cents_bound: int) -> float:
    return draws.below(cents_bound) / 100


def orders_document(orders: int = 10_000) -> dict[str, Any]:
    """W3: the document as Python values (what `from_json` takes)."""
    draws = Draws(3)
    items = []
    for i in range(orders):
        total = _price(draws, 100_000)
        name = NAMES[draws.below(len(NAMES))]
        city = CITIES[draws.below(len(CITIES))]
        lines = []
        for _ in range(5):
            sku = f"SKU-{draws.below(1000)}"
            qty = 1 + draws.below(5)
            lines.append({"sku": sku, "qty": qty, "price": _price(draws, 10_000)})
        items.append({"id": i + 1, "total": total, "customer": {"name": name, "city": city},
                      "lines": lines})
    return {"page": 1, "orders": items}


def main(argv: list[str]) -> int:
    makers = {
        "W1": lambda n: table_notation(n or 100_000),
        "W1u": lambda n: table_notation(n or 100_000, non_ascii=True),
        "W2": lambda n: chatter_notation(n or 1_000),
        "W3": lambda n: json.dumps(orders_document(n or 10_000), separators=(",", ":"),
                                   ensure_ascii=False),
    }
    if len(argv) not in (2, 3) or argv[1] not in makers:
        print(f"usage: {argv[0]} {{{','.join(makers)}}} [size]", file=sys.stderr)
        return 2
    size = int(argv[2]) if len(argv) == 3 else 0
    sys.stdout.write(makers[argv[1]](size))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

"""The module's direct routes against the C library's, and their special shapes.

`parse` builds Python objects straight from the text, `to_json` builds the document as Python
objects, `serialize` writes straight from the Python objects: none of them goes through the
model or a JSON value. The C library takes other routes (JSON text through the model, the
reader's JSON sink, the document written as JSON text), so the two must agree on every text. The shapes the direct routes treat
apart (tuples and lists, other sequences, str subclasses) are checked for the same results
and the same errors as before.
"""

from __future__ import annotations

import json
import pathlib
import sys
from collections.abc import Sequence

import pytest

import c_library
import tarvik

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2] / "bench"))
import workloads  # noqa: E402

NOTATION_DIR = pathlib.Path(__file__).resolve().parents[1] / "data" / "notation"


def compact(value: object) -> bytes:
    return json.dumps(value, separators=(",", ":"), ensure_ascii=False).encode()


TEXTS = [pytest.param(path.read_text(), id=path.name)
         for path in sorted(NOTATION_DIR.glob("y_*.txt"))] + [
    pytest.param(workloads.table_notation(300), id="table"),
    pytest.param(workloads.table_notation(300, non_ascii=True), id="table-non-ascii"),
    pytest.param(workloads.chatter_notation(200), id="chatter"),
    pytest.param(tarvik.from_json(workloads.orders_document(50)), id="orders"),
    pytest.param("[DATA]\nq\"uote|back\\slash|tab\t|\x01|_|\n", id="escapes"),
]


@pytest.fixture(scope="module")
def lib() -> c_library.CLibrary:
    if c_library.library_path() is None:
        pytest.skip(f"{c_library.LIBRARY_VARIABLE} is not set")
    return c_library.load()


@pytest.mark.parametrize("text", TEXTS)
def test_parse_agrees_with_the_c_library(lib, text):
    assert compact(tarvik.parse(text)) == lib.parse(text.encode())


@pytest.mark.parametrize("text", TEXTS)
def test_to_json_agrees_with_the_c_library(lib, text):
    document = tarvik.to_json(text)
    expected = json.loads(lib.to_json(text.encode()))
    assert document == expected
    # The same key order at every level.
    assert compact(document) == compact(expected)


@pytest.mark.parametrize("text", TEXTS)
def test_serialize_agrees_with_the_c_library(lib, text):
    for message in tarvik.parse(text):
        assert tarvik.serialize(message).encode() == lib.serialize(compact(message))


@pytest.mark.parametrize("size", [1, 40])
def test_from_json_agrees_with_the_c_library(lib, size):
    document = workloads.orders_document(size)
    assert tarvik.from_json(document).encode() == lib.from_json(compact(document))


def test_parse_repeats_equal_values():
    # Equal short texts may share one str object; every value is still the right text.
    records = tarvik.parse("[DATA]\n" + "ab|ab|_|ab\n" * 1000)[0]["Data"]["records"]
    assert records == [["ab", "ab", "", "ab"]] * 1000


class Row(Sequence):
    """A record that is a sequence but neither list nor tuple."""

    def __init__(self, *values):
        self._values = values

    def __getitem__(self, index):
        return self._values[index]

    def __len__(self):
        return len(self._values)


class Text(str):
    pass


@pytest.mark.parametrize("records, expected", [
    pytest.param([["a", ""], ("b", "c")], "a|_\nb|c\n", id="list-and-tuple"),
    pytest.param([Row("a", ""), ["b"]], "a|_\nb\n", id="other-sequence"),
    pytest.param((["x"] for _ in range(0)), None, id="generator-refused"),
    pytest.param([[Text("sub"), "é"]], "sub|é\n", id="str-subclass-and-non-ascii"),
    pytest.param([[]], "\n", id="empty-record"),
])
def test_serialize_records_of_every_shape(records, expected):
    message = {"Data": {"schema_label": None, "records": records}}
    if expected is None:
        with pytest.raises(ValueError, match="unexpected type: generator object"):
            tarvik.serialize(message)
    else:
        assert tarvik.serialize(message) == "[DATA]\n" + expected


@pytest.mark.parametrize("record, error", [
    pytest.param(["a"] * 999 + [5], "unexpected type: int object, expected str", id="list"),
    pytest.param(("a", None), "unexpected type: NoneType object, expected str", id="tuple"),
    pytest.param(Row("a", b"b"), "unexpected type: bytes object, expected str", id="sequence"),
])
def test_serialize_refuses_a_bad_value_anywhere(record, error):
    records = [["ok"]] * 500 + [record] + [["ok"]] * 500
    with pytest.raises(ValueError) as caught:
        tarvik.serialize({"Data": {"schema_label": None, "records": records}})
    assert str(caught.value) == error


@pytest.mark.parametrize("arguments, expected", [
    pytest.param([("a", "1"), ["b", "2"]], "a:1\nb:2\n", id="tuple-and-list"),
    pytest.param([Row("c", "3")], "c:3\n", id="other-sequence"),
    pytest.param([(Text("d"), "é")], "d:é\n", id="str-subclass"),
])
def test_serialize_arguments_of_every_shape(arguments, expected):
    message = {"Call": {"function_name": "f", "arguments": arguments}}
    assert tarvik.serialize(message) == "[CALL]\n[f]\n" + expected


@pytest.mark.parametrize("argument, error", [
    pytest.param(("a", 1), "unexpected type: int object, expected str", id="value"),
    pytest.param([None, "b"], "unexpected type: NoneType object, expected str", id="key"),
    pytest.param(("a", "b", "c"), "expected sequence of length 2, got 3", id="length"),
])
def test_serialize_refuses_a_bad_argument(argument, error):
    with pytest.raises(ValueError) as caught:
        tarvik.serialize({"Call": {"function_name": "f", "arguments": [("k", "v"), argument]}})
    assert str(caught.value) == error


def rebuilt_keys(value, make_key):
    """`value` with every dict key replaced by make_key(key), recursively."""
    if isinstance(value, dict):
        return {make_key(key): rebuilt_keys(item, make_key) for key, item in value.items()}
    if isinstance(value, list):
        return [rebuilt_keys(item, make_key) for item in value]
    return value


@pytest.mark.parametrize("make_key", [
    # Equal to the names serialize looks for, but other objects than the module's own.
    pytest.param(lambda key: "".join(list(key)), id="fresh-str"),
    pytest.param(Text, id="str-subclass"),
])
@pytest.mark.parametrize("text", TEXTS)
def test_serialize_finds_members_by_equal_keys(text, make_key):
    for message in tarvik.parse(text):
        assert tarvik.serialize(rebuilt_keys(message, make_key)) == tarvik.serialize(message)


@pytest.mark.parametrize("block, error", [
    pytest.param({"function_name": "f", "arguments": [], 1: "x"},
                 "dict keys must have type str", id="key-not-str"),
    pytest.param({"function_name": "f"}, "missing field `arguments`", id="missing"),
    pytest.param({"function_name": 5}, "unexpected type: int object, expected str",
                 id="bad-before-missing"),
])
def test_serialize_reports_members_in_order(block, error):
    with pytest.raises(ValueError) as caught:
        tarvik.serialize({"Call": block})
    assert str(caught.value) == error


@pytest.mark.parametrize("enabled", [True, False], ids=["collector-on", "collector-off"])
@pytest.mark.parametrize("text", [
    pytest.param(tarvik.from_json(workloads.orders_document(300)), id="orders"),
    pytest.param("[SCHEMA:a]\nx:int\n[DATA]\n1|2\n", id="parse-error"),
])
def test_to_json_leaves_the_cycle_collector_as_it_was(enabled, text):
    # to_json pauses the collector while it builds the document; whatever happens, the
    # collector must be on or off afterwards exactly as the caller left it.
    import gc
    was = gc.isenabled()
    try:
        gc.enable() if enabled else gc.disable()
        try:
            tarvik.to_json(text)
        except ValueError:
            pass
        assert gc.isenabled() is enabled
    finally:
        gc.enable() if was else gc.disable()


def test_to_json_document_is_complete_after_a_collection(lib):
    # Built while the collector pauses, the document must still be whole once it runs.
    import gc
    text = tarvik.from_json(workloads.orders_document(200))
    document = tarvik.to_json(text)
    gc.collect()
    orders = document["orders_parent"][0]["orders"]
    assert len(orders) == 200
    assert all(len(order["lines"]) == 5 and "city" in order["customer"] for order in orders)
    assert document == json.loads(lib.to_json(text.encode()))

"""The tarvik module: its four conversions, argument binding, errors, import and memory."""

import collections
import enum
import gc
import importlib
import inspect
import os
import resource
import sys
from collections.abc import Iterator, Mapping, Sequence

import pytest

import tarvik

# Five blocks, one of each kind, with a blank value, a reference and a required input.
TEXT = """[SCHEMA:users]
id:int|name:str|boss:@users.id

[DATA]
1|Alice|_
2|Bob|1

[FUNCTIONS]
[get_user]
DESC[Look up a user]
IN[id:int*]
OUT[name:str]

[CALL]
[get_user]
id:2
[RESULT]
[name:str]
Bob
[STATUS:str]
SUCCESS
[ERROR:str]
"""

# TEXT in the Python form: dict keys in field order, tuples for reference names and arguments.
MESSAGES = [
    {"Schema": {"id": 0, "label": "users", "fields": [
        {"name": "id", "field_type": "Int"},
        {"name": "name", "field_type": "Str"},
        {"name": "boss", "field_type": {"Reference": ("users", "id")}},
    ]}},
    {"Data": {"schema_label": "users", "records": [["1", "Alice", ""], ["2", "Bob", "1"]]}},
    {"Functions": {"functions": [{
        "name": "get_user",
        "description": "Look up a user",
        "inputs": [{"name": "id", "param_type": "Int", "required": True}],
        "outputs": [{"name": "name", "param_type": "Str", "required": False}],
    }]}},
    {"Call": {"function_name": "get_user", "arguments": [("id", "2")]}},
    {"Result": {
        "output_schema": [{"name": "name", "param_type": "Str", "required": False}],
        "records": [["Bob"]],
        "status": "Success",
        "error_message": None,
    }},
]

# The writer's text of each message of TEXT.
BLOCK_TEXTS = [
    "[SCHEMA:users]\nid:int|name:str|boss:@users.id\n",
    "[DATA]\n1|Alice|_\n2|Bob|1\n",
    "[FUNCTIONS]\n[get_user]\nDESC[Look up a user]\nIN[id:int*]\nOUT[name:str]\n\n",
    "[CALL]\n[get_user]\nid:2\n",
    "[RESULT]\n[name:str]\nBob\n[STATUS:str]\nSUCCESS\n[ERROR:str]\n",
]


def key_orders(obj):
    """Every dict's keys, depth first, as lists."""
    if isinstance(obj, dict):
        yield list(obj)
        for value in obj.values():
            yield from key_orders(value)
    elif isinstance(obj, (list, tuple)):
        for item in obj:
            yield from key_orders(item)


# ---------------------------------------------------------------- module and registration


def test_functions_are_registered_in_order_with_text_signatures():
    functions = [name for name, value in vars(tarvik).items() if inspect.isbuiltin(value)]
    assert functions == ["parse", "serialize", "to_json", "from_json", "tool", "serialize_result"]
    signatures = {name: str(inspect.signature(getattr(tarvik, name))) for name in functions}
    assert signatures == {
        "parse": "(input)",
        "serialize": "(input)",
        "to_json": "(input)",
        "from_json": "(input)",
        "tool": "(func)",
        "serialize_result": "(func, value, status=None, error=None)",
    }
    assert all(getattr(tarvik, name).__doc__ is None for name in functions)
    assert tarvik.__doc__ == ""


def test_help_shows_the_signature():
    import pydoc

    assert "parse(input)" in pydoc.render_doc(tarvik.parse, renderer=pydoc.plaintext)


def test_importing_again_gives_the_same_module():
    first = sys.modules.pop("tarvik")
    try:
        again = importlib.import_module("tarvik")
        assert again is first is tarvik
    finally:
        sys.modules["tarvik"] = first


def test_second_interpreter_cannot_load_the_module(tmp_path):
    testcapi = pytest.importorskip("_testcapi")
    outcome = tmp_path / "outcome"
    code = (
        "try:\n"
        "    import tarvik\n"
        f"    open({str(outcome)!r}, 'w').write('loaded')\n"
        "except ImportError as error:\n"
        f"    open({str(outcome)!r}, 'w').write('ImportError: ' + str(error))\n"
    )
    # Needs the module loaded in this interpreter first, which the import at the top did.
    assert testcapi.run_in_subinterp(code) == 0
    assert outcome.read_text().startswith("ImportError: tarvik is already loaded by another")


def test_internal_fault_type_is_not_an_exception():
    assert tarvik.InternalError.__bases__ == (BaseException,)
    assert not issubclass(tarvik.InternalError, Exception)
    assert tarvik.InternalError.__module__ == "tarvik"


# ---------------------------------------------------------------- argument binding

TYPE_ERRORS = [
    pytest.param(lambda: tarvik.parse(), "parse() missing required argument 'input' (pos 1)",
                 id="missing"),
    pytest.param(lambda: tarvik.parse("", ""), "parse() takes exactly 1 argument (2 given)",
                 id="too-many"),
    pytest.param(lambda: tarvik.to_json(text=""),
                 "to_json() got an unexpected keyword argument 'text'", id="unknown-keyword"),
    pytest.param(lambda: tarvik.serialize({}, input={}),
                 "argument for serialize() given by name ('input') and position (1)",
                 id="given-twice"),
    pytest.param(lambda: tarvik.serialize_result(value=1),
                 "serialize_result() missing required argument 'func' (pos 1)",
                 id="missing-first-of-four"),
    pytest.param(lambda: tarvik.serialize_result(len, status=None),
                 "serialize_result() missing required argument 'value' (pos 2)",
                 id="missing-second-of-four"),
    pytest.param(lambda: tarvik.serialize_result(1, 2, 3, 4, 5),
                 "serialize_result() takes at most 4 arguments (5 given)", id="too-many-of-four"),
    pytest.param(lambda: tarvik.serialize_result(len, 1, None, error=None, state=None),
                 "serialize_result() got an unexpected keyword argument 'state'",
                 id="unknown-keyword-of-four"),
    pytest.param(lambda: tarvik.tool(), "tool() missing required argument 'func' (pos 1)",
                 id="tool-missing"),
    pytest.param(lambda: tarvik.parse(b"[DATA]\n"),
                 "parse() argument 'input' must be str, not bytes", id="parse-bytes"),
    pytest.param(lambda: tarvik.to_json(b"[DATA]\n"),
                 "to_json() argument 'input' must be str, not bytes", id="to_json-bytes"),
    pytest.param(lambda: tarvik.parse(None), "parse() argument 'input' must be str, not NoneType",
                 id="parse-None"),
]


@pytest.mark.parametrize("call, message", TYPE_ERRORS)
def test_wrong_calls_raise_type_error(call, message):
    with pytest.raises(TypeError) as caught:
        call()
    assert str(caught.value) == message


@pytest.mark.parametrize("function, argument", [
    (tarvik.parse, TEXT),
    (tarvik.to_json, TEXT),
    (tarvik.serialize, MESSAGES[3]),
    (tarvik.from_json, {"call": {"function": "f", "arguments": {"a": 1}}}),
])
def test_keyword_call_equals_positional_call(function, argument):
    assert function(input=argument) == function(argument)


def test_serialize_result_takes_status_and_error_by_keyword():
    @tarvik.tool
    def answer() -> int:
        return 42

    by_position = tarvik.serialize_result(answer, 42, "ERROR", "boom")
    by_keyword = tarvik.serialize_result(error="boom", status="ERROR", value=42, func=answer)
    assert by_keyword == by_position
    assert by_keyword.endswith("[STATUS:str]\nERROR\n[ERROR:str]\nboom\n")


# ---------------------------------------------------------------- parse and serialize


def test_parse_gives_the_python_form():
    assert tarvik.parse(TEXT) == MESSAGES


def test_parse_of_nothing_is_an_empty_list():
    assert tarvik.parse("") == []
    assert tarvik.parse("\n  \nnot a header\n") == []


def test_python_form_keeps_field_order_and_uses_tuples_for_pairs():
    assert list(key_orders(tarvik.parse(TEXT))) == list(key_orders(MESSAGES))
    schema, _, _, call, _ = tarvik.parse(TEXT)
    assert type(schema["Schema"]["fields"][2]["field_type"]["Reference"]) is tuple
    assert all(type(pair) is tuple for pair in call["Call"]["arguments"])


@pytest.mark.parametrize("index", range(len(BLOCK_TEXTS)))
def test_each_parsed_message_serializes_to_its_block(index):
    message = tarvik.parse(TEXT)[index]
    text = tarvik.serialize(message)
    assert text == BLOCK_TEXTS[index]


def test_serialized_blocks_read_back_as_the_same_messages():
    messages = tarvik.parse(TEXT)
    assert tarvik.parse("".join(tarvik.serialize(m) for m in messages)) == messages


@pytest.mark.parametrize("text, message", [
    pytest.param("[SCHEMA:x]", "Unexpected End of File", id="end-of-file"),
    pytest.param("[FUNCTIONS]\n[f]\nIN[city:str]\n",
                 "Malformed line: Expected DESC, found: IN[city:str]", id="malformed"),
    pytest.param("[SCHEMA:x]\na:int|b:str\n[DATA]\n1\n",
                 "Schema mismatch: expected 2 fields, found 1", id="mismatch"),
    pytest.param("[SCHEMA:x]\na:bool\n", "Unknown type: bool", id="unknown-type"),
    pytest.param("[CALL]\nf\x00g\n", "Malformed line: Expected [FunctionName], found: f\x00g",
                 id="nul-kept"),
    pytest.param("[CALL]\n\u00e9t\u00e9\n",
                 "Malformed line: Expected [FunctionName], found: \u00e9t\u00e9", id="non-ascii"),
])
@pytest.mark.parametrize("function", [tarvik.parse, tarvik.to_json])
def test_reader_errors_raise_value_error_with_their_text(function, text, message):
    with pytest.raises(ValueError) as caught:
        function(text)
    assert caught.value.args == (message,)


@pytest.mark.parametrize("function", [tarvik.parse, tarvik.to_json, tarvik.serialize,
                                      tarvik.from_json])
def test_text_that_is_not_unicode_is_refused(function):
    # A lone surrogate has no UTF-8 form; UnicodeEncodeError is a ValueError.
    argument = "[DATA]\n\ud800\n"
    if function in (tarvik.serialize, tarvik.from_json):
        argument = {"Call": {"function_name": "\ud800", "arguments": []}}
    with pytest.raises(UnicodeEncodeError):
        function(argument)


class FrozenMapping(Mapping):
    """A read-only mapping that is not a dict."""

    def __init__(self, **items):
        self._items = dict(items)

    def __getitem__(self, key):
        return self._items[key]

    def __iter__(self) -> Iterator[str]:
        return iter(self._items)

    def __len__(self):
        return len(self._items)


class Pairs(Sequence):
    """A sequence that is neither a list nor a tuple."""

    def __init__(self, *items):
        self._items = items

    def __getitem__(self, index):
        return self._items[index]

    def __len__(self):
        return len(self._items)


def function_def(**param):
    return {"Functions": {"functions": [
        {"name": "f", "description": "", "inputs": [param], "outputs": []}]}}


ACCEPTED = [
    pytest.param({"Call": {"function_name": "f", "arguments": [["a", "1"], ["b", "2"]]}},
                 "[CALL]\n[f]\na:1\nb:2\n", id="argument-lists-instead-of-tuples"),
    pytest.param({"Call": FrozenMapping(function_name="f", arguments=Pairs(Pairs("a", "1")))},
                 "[CALL]\n[f]\na:1\n", id="other-mapping-and-sequence"),
    pytest.param(FrozenMapping(Data={"records": ({"x"},)}), "[DATA]\nx\n", id="tuple-and-set"),
    pytest.param({"Data": {"records": [], "key": {"value": [1, 2, 3]}}}, "[DATA]\n",
                 id="unknown-key-skipped-and-label-absent"),
    pytest.param({"Data": {"schema_label": None, "records": [["", "b"]]}}, "[DATA]\n_|b\n",
                 id="label-none-and-empty-value"),
    pytest.param({"Schema": {"id": -5, "label": "S", "fields": [
        {"name": "a", "field_type": {"Int": 0}},
        {"name": "b", "field_type": {"Reference": ["T", "ID"]}},
        {"name": "c", "field_type": FrozenMapping(Reference=Pairs("U", "x"))},
        {"name": "d", "field_type": "Any"}]}},
        "[SCHEMA:S]\na:int|b:@T.ID|c:@U.x|d:any\n", id="type-shapes"),
    pytest.param({"Result": {"output_schema": [], "records": [], "status": {"Error": 0}}},
                 "[RESULT]\n[]\n[STATUS:str]\nERROR\n[ERROR:str]\n",
                 id="status-mapping-and-error-message-absent"),
    pytest.param({"Schema": {"id": 2**31 - 1, "label": "", "fields": []}}, "[SCHEMA:]\n\n",
                 id="largest-id"),
    pytest.param({"Schema": {"id": -2**31, "label": "", "fields": []}}, "[SCHEMA:]\n\n",
                 id="smallest-id"),
] + [
    pytest.param(function_def(name="a", param_type="Int", required=flag),
                 f"[FUNCTIONS]\n[f]\nDESC[]\nIN[a:int{mark}]\nOUT[]\n\n", id=f"required-{flag!r}")
    for flag, mark in [(1, "*"), ("yes", "*"), ([0], "*"), (0, ""), ("", ""), (None, "")]
]


@pytest.mark.parametrize("message, text", ACCEPTED)
def test_serialize_accepts(message, text):
    assert tarvik.serialize(message) == text


def schema(**fields):
    block = {"id": 1, "label": "S", "fields": []}
    block.update(fields)
    return {"Schema": block}


def field_type(value):
    return schema(fields=[{"name": "a", "field_type": value}])


KINDS = "expected one of `Schema`, `Data`, `Functions`, `Call`, `Result`"
TYPES = "expected one of `Int`, `Str`, `Float`, `Any`, `Reference`"

REFUSED = [
    pytest.param({"Call": {"function_name": "f"}}, "missing field `arguments`", id="missing-field"),
    pytest.param({"Result": {"output_schema": [], "records": []}}, "missing field `status`",
                 id="missing-status"),
    pytest.param(function_def(name="a", param_type="Int"), "missing field `required`",
                 id="missing-nested-field"),
    pytest.param({"Foo": {}}, f"unknown variant `Foo`, {KINDS}", id="unknown-kind"),
    pytest.param("Foo", f"unknown variant `Foo`, {KINDS}", id="unknown-kind-as-str"),
    pytest.param({"schema": {}}, f"unknown variant `schema`, {KINDS}", id="kind-case-sensitive"),
    pytest.param(field_type("Bool"), f"unknown variant `Bool`, {TYPES}", id="unknown-type"),
    pytest.param(field_type({"int": None}), f"unknown variant `int`, {TYPES}",
                 id="unknown-type-mapping"),
    pytest.param({"Result": {"output_schema": [], "records": [], "status": "SUCCESS"}},
                 "unknown variant `SUCCESS`, expected `Success` or `Error`", id="unknown-status"),
    pytest.param("Schema", "invalid type: unit variant, expected newtype variant",
                 id="bare-kind"),
    pytest.param(field_type("Reference"), "invalid type: unit variant, expected tuple variant",
                 id="bare-reference"),
    pytest.param({}, "expected tagged enum dict to have exactly 1 key", id="no-kind"),
    pytest.param({"Call": {}, "Data": {}}, "expected tagged enum dict to have exactly 1 key",
                 id="two-kinds"),
    pytest.param(field_type({"Int": None, "Str": None}),
                 "expected tagged enum dict to have exactly 1 key", id="two-type-keys"),
    pytest.param({"Result": {"output_schema": [], "records": [], "status": {}}},
                 "expected tagged enum dict to have exactly 1 key", id="no-status-key"),
    pytest.param(MESSAGES, "expected either a str or dict for enum", id="whole-list"),
    pytest.param(5, "expected either a str or dict for enum", id="message-int"),
    pytest.param(field_type(["Int"]), "expected either a str or dict for enum", id="type-list"),
    pytest.param({"Result": {"output_schema": [], "records": [], "status": True}},
                 "expected either a str or dict for enum", id="status-bool"),
    pytest.param({1: {}}, "dict keys must have type str", id="kind-key-int"),
    pytest.param({"Call": {"function_name": "f", "arguments": [], 1: 2}},
                 "dict keys must have type str", id="block-key-int"),
    pytest.param(field_type({("Int",): None}), "dict keys must have type str",
                 id="type-key-tuple"),
    pytest.param({"Call": {"function_name": "f", "arguments": [("a",)]}},
                 "expected sequence of length 2, got 1", id="short-argument"),
    pytest.param({"Call": {"function_name": "f", "arguments": [("a", "b", "c")]}},
                 "expected sequence of length 2, got 3", id="long-argument"),
    pytest.param(field_type({"Reference": ["T"]}), "expected sequence of length 2, got 1",
                 id="short-reference"),
    pytest.param({"Call": {"function_name": 5, "arguments": []}},
                 "unexpected type: int object, expected str", id="name-int"),
    pytest.param({"Call": {"function_name": "f", "arguments": [("a", 1)]}},
                 "unexpected type: int object, expected str", id="argument-value-int"),
    pytest.param({"Call": {"function_name": "f", "arguments": ["ab"]}},
                 "unexpected type: str object, expected a sequence of length 2", id="argument-str"),
    pytest.param({"Call": {"function_name": "f", "arguments": [{"a", "b"}]}},
                 "unexpected type: set object, expected a sequence of length 2", id="argument-set"),
    pytest.param({"Data": {"records": "ab"}}, "unexpected type: str object, expected a sequence",
                 id="records-str"),
    pytest.param({"Data": {"records": [b"ab"]}},
                 "unexpected type: bytes object, expected a sequence", id="record-bytes"),
    pytest.param({"Data": {"records": [[None]]}},
                 "unexpected type: NoneType object, expected str", id="value-None"),
    pytest.param({"Data": {"schema_label": 5, "records": []}},
                 "unexpected type: int object, expected str or None", id="label-int"),
    pytest.param({"Data": ["User", [["1"]]]}, "unexpected type: list object, expected a mapping",
                 id="block-as-list"),
    pytest.param({"Functions": {"functions": [["f", "", [], []]]}},
                 "unexpected type: list object, expected a mapping", id="function-as-list"),
    pytest.param(field_type({"Reference": "TI"}),
                 "unexpected type: str object, expected a sequence of length 2",
                 id="reference-payload-str"),
    pytest.param(schema(id=2**31), "id out of range: 2147483648 is not a signed 32-bit integer",
                 id="id-too-big"),
    pytest.param(schema(id=-2**31 - 1),
                 "id out of range: -2147483649 is not a signed 32-bit integer", id="id-too-small"),
    pytest.param(schema(id=1.5), "unexpected type: float object, expected int", id="id-float"),
    pytest.param(schema(id=True), "unexpected type: bool object, expected int", id="id-bool"),
    pytest.param(schema(id="1"), "unexpected type: str object, expected int", id="id-str"),
]


@pytest.mark.parametrize("message, text", REFUSED)
def test_serialize_refuses_with_exact_text(message, text):
    with pytest.raises(ValueError) as caught:
        tarvik.serialize(message)
    assert type(caught.value) is ValueError
    assert caught.value.args == (text,)


def test_errors_raised_by_python_code_pass_through_unchanged():
    class Unsure:
        def __bool__(self):
            raise RuntimeError("cannot decide")

    with pytest.raises(RuntimeError, match="cannot decide"):
        tarvik.serialize(function_def(name="a", param_type="Int", required=Unsure()))


# ---------------------------------------------------------------- to_json

ORDER_TEXT = """[SCHEMA:Order]
ID:int|total:float
[DATA]
1|5

[SCHEMA:Line]
ID:int|@Order.ID:int|sku:str|Zeta:str|alpha:any
[DATA]
1|1|x|z|[1,{"b":1,"a":2}]
2|1|y|z|_
"""


def test_to_json_nests_and_sorts_keys():
    document = tarvik.to_json(ORDER_TEXT)
    assert document == {"Order": [{"ID": 1, "Line": [
        {"@Order.ID": 1, "ID": 1, "Zeta": "z", "alpha": [1, {"a": 2, "b": 1}], "sku": "x"},
        {"@Order.ID": 1, "ID": 2, "Zeta": "z", "alpha": "", "sku": "y"},
    ], "total": 5.0}]}
    orders = list(key_orders(document))
    assert len(orders) == 5
    for keys in orders:
        assert keys == sorted(keys, key=lambda k: k.encode())


def test_to_json_of_the_whole_text():
    assert tarvik.to_json(TEXT) == {
        "call": {"arguments": {"id": "2"}, "function": "get_user"},
        "functions": [{"description": "Look up a user",
                       "inputs": {"id": {"required": True, "type": "int"}},
                       "name": "get_user", "outputs": {"name": "str"}}],
        "result": {"data": [{"name": "Bob"}], "error": None, "status": "SUCCESS"},
    }  # users refers to itself, so it is shown only where it is referred to: nowhere


def test_to_json_nests_referenced_records():
    text = ("[SCHEMA:Dept]\nid:int|title:str\n[DATA]\n10|Sales\n"
            "[SCHEMA:Emp]\nid:int|dept:@Dept.id\n[DATA]\n1|10\n2|99\n")
    assert tarvik.to_json(text) == {
        "Emp": [{"dept": {"id": 10, "title": "Sales"}, "id": 1}, {"dept": 99, "id": 2}]}


def test_to_json_number_types():
    document = tarvik.to_json(
        "[SCHEMA:n]\na:int|b:float|c:any|d:float\n[DATA]\n-7|1e3|18446744073709551615|inf\n")
    assert document == {"n": [{"a": -7, "b": 1000.0, "c": 18446744073709551615, "d": None}]}
    row = document["n"][0]
    assert [type(row[k]) for k in "abcd"] == [int, float, int, type(None)]


def test_to_json_of_nothing_is_an_empty_dict():
    assert tarvik.to_json("") == {}


# ---------------------------------------------------------------- from_json

FROM_JSON = [
    pytest.param({"call": {"function": "add", "arguments": {"b": 2, "a": "1", "m": {"x": True}}}},
                 "[CALL]\n[add]\na:1\nb:2\nm:{\"x\":true}\n\n", id="call"),
    pytest.param({"call": {}}, "[CALL]\n[Unknown]\n\n", id="call-without-members"),
    pytest.param({"result": {"status": "ERROR", "error": "bad",
                             "data": [{"n": 1, "s": "x"}, {"n": 2.5}]}},
                 "[RESULT]\n[n:int|s:str]\n1|x\n2.5|_\n[STATUS:str]\nERROR\n[ERROR:str]\nbad\n\n",
                 id="result"),
    pytest.param({"users": [{"name": "Ann"}, {"name": "Bob"}]},
                 "[SCHEMA:users]\nID:int|name:str\n\n[DATA]\n1|Ann\n2|Bob\n\n", id="data"),
    pytest.param({"page": 1, "users": [{"name": "Ann"}]},
                 "[SCHEMA:users_parent]\nID:int|page:int\n\n[DATA]\n1|1\n\n"
                 "[SCHEMA:users]\nID:int|@users_parent.ID:int|name:str\n\n[DATA]\n1|1|Ann\n\n",
                 id="data-with-parent"),
    pytest.param({"apiVersion": "x1", "kind": "Pod", "spec": {"image": "x", "replicas": 2}},
                 "[SCHEMA:Pod]\nID:int|image:str|replicas:int\n\n[DATA]\n1|x|2\n\n",
                 id="resource"),
    pytest.param({"user": {"name": "Ann"}}, "", id="no-messages"),
    pytest.param([{"a": 1}], "", id="array-at-top"),
    pytest.param(None, "", id="null-at-top"),
]


@pytest.mark.parametrize("document, text", FROM_JSON)
def test_from_json(document, text):
    assert tarvik.from_json(document) == text


def test_from_json_reads_back_what_to_json_shows_of_a_call():
    assert tarvik.parse(tarvik.from_json(tarvik.to_json(TEXT))) == [MESSAGES[3]]


class Level(enum.IntEnum):
    HIGH = 7


def arguments_of(value):
    """The text from_json makes of `value` as a call argument."""
    text = tarvik.from_json({"call": {"function": "f", "arguments": {"a": value}}})
    assert text.startswith("[CALL]\n[f]\na:") and text.endswith("\n\n")
    return text[len("[CALL]\n[f]\na:"):-2]


@pytest.mark.parametrize("value, text", [
    pytest.param(True, "true", id="bool-before-int"),
    pytest.param(1, "1", id="int"),
    pytest.param(-2**63, "-9223372036854775808", id="smallest-int"),
    pytest.param(2**64 - 1, "18446744073709551615", id="largest-unsigned"),
    pytest.param(2.5, "2.5", id="float"),
    pytest.param(1e16, "1e+16", id="float-scientific"),
    pytest.param(None, "null", id="None"),
    pytest.param((1, [2, ()]), "[1,[2,[]]]", id="tuple"),
    pytest.param(frozenset(), "[]", id="frozenset"),
    pytest.param({"x": {3}}, '{"x":[3]}', id="set"),
    pytest.param(Pairs(1, "a"), '[1,"a"]', id="other-sequence"),
    pytest.param(FrozenMapping(b=1, a=2), '{"a":2,"b":1}', id="other-mapping"),
    pytest.param(collections.OrderedDict([("z", 1), ("a", 2)]), '{"a":2,"z":1}',
                 id="dict-subclass"),
    pytest.param(Level.HIGH, "7", id="int-subclass"),
])
def test_from_json_converts_python_values(value, text):
    assert arguments_of(value) == text


def nested_lists(depth):
    value = []
    for _ in range(depth - 1):
        value = [value]
    return value


def cyclic_list():
    value = [1]
    value.append(value)
    return value


def cyclic_dict():
    value = {}
    value["self"] = value
    return value


TOO_DEEP = ("value nested too deeply: more than 127 levels of lists and dicts "
            "(or a value that contains itself)")

FROM_JSON_REFUSED = [
    pytest.param({"a": 2**64}, "integer out of range: 18446744073709551616 does not fit in 64 bits",
                 id="int-too-big"),
    pytest.param({"a": -2**63 - 1},
                 "integer out of range: -9223372036854775809 does not fit in 64 bits",
                 id="int-too-small"),
    pytest.param({"a": float("nan")}, "float out of range: nan has no JSON form", id="nan"),
    pytest.param([float("-inf")], "float out of range: -inf has no JSON form", id="infinity"),
    pytest.param({1: "a"}, "dict keys must have type str", id="int-key"),
    pytest.param(FrozenMapping(**{"a": {None: 1}}), "dict keys must have type str",
                 id="None-key-inside"),
    pytest.param({"a": b"xy"}, "unexpected type: bytes object, expected a JSON value", id="bytes"),
    pytest.param({"a": bytearray()}, "unexpected type: bytearray object, expected a JSON value",
                 id="bytearray"),
    pytest.param({"a": object()}, "unexpected type: object object, expected a JSON value",
                 id="object"),
    pytest.param({"a": 1j}, "unexpected type: complex object, expected a JSON value",
                 id="complex"),
    pytest.param(nested_lists(128), TOO_DEEP, id="128-nested-lists"),
    pytest.param({"call": {"function": "f", "arguments": {"a": nested_lists(125)}}}, TOO_DEEP,
                 id="128-nested-dicts-and-lists"),
    pytest.param(cyclic_list(), TOO_DEEP, id="cyclic-list"),
    pytest.param(cyclic_dict(), TOO_DEEP, id="cyclic-dict"),
    pytest.param(nested_lists(100_000), TOO_DEEP, id="very-deep"),
]


@pytest.mark.parametrize("value, text", FROM_JSON_REFUSED)
def test_from_json_refuses_with_value_error(value, text):
    with pytest.raises(ValueError) as caught:
        tarvik.from_json(value)
    assert type(caught.value) is ValueError
    assert caught.value.args == (text,)


def test_from_json_takes_127_levels():
    # The top dict, "call" and "arguments" are three levels; 124 nested lists make 127.
    assert arguments_of(nested_lists(124)) == "[" * 124 + "]" * 124


# ---------------------------------------------------------------- memory


def failing(call, errors=(TypeError, ValueError)):
    try:
        call()
    except errors:
        return
    raise AssertionError("expected a failure")


def lookup(name: str) -> list[int]:
    """Look up."""
    return [1]


DOCUMENT = {"page": 1, "users": [{"name": "Ann", "tags": ["a", {"b": (1, 2.5)}]}]}


class Country:
    name: str


class Place:
    city: str
    country: Country


def places() -> list[Place]:
    """Places and their countries: a result with nested records."""
    return []


PLACES = [{"city": "Oslo", "country": {"name": "Norway"}}, {"city": "Rome", "country": None}]


def unresolved_hint() -> "Missing":  # noqa: F821
    pass


class CycleA:
    pass


class CycleB:
    a: CycleA


CycleA.__annotations__ = {"b": CycleB}


def not_described():
    pass


class NodeMarker:
    """A hand-written marker whose Node records may hold Node records."""

    __tarvik__ = ("[SCHEMA:Node]\nID:int|child:@Node.ID\n\n"
                  "[FUNCTIONS]\n[f]\nDESC[d]\nIN[]\nOUT[root:@Node.ID]\n\n")


def cyclic_node():
    node = {}
    node["child"] = node
    return {"root": node}


def returning_cycle() -> CycleA:
    pass


class MalformedMarker:
    __tarvik__ = "[FUNCTIONS]\n[f]\nIN[]\n"


def exercise_every_function():
    """One round of successful and failing calls of each function."""
    messages = tarvik.parse(TEXT)
    for message in messages:
        tarvik.serialize(message)
    tarvik.to_json(ORDER_TEXT)
    tarvik.from_json(DOCUMENT)
    tarvik.from_json(MESSAGES)
    tarvik.tool(lookup)
    tarvik.serialize_result(lookup, [1, 2], status="ERROR", error="e")
    failing(lambda: tarvik.parse("[SCHEMA:x]\na:int\n[DATA]\n1|2\n"))
    failing(lambda: tarvik.to_json("[RESULT]\n[a:int]\n"))
    failing(lambda: tarvik.parse(b""))
    failing(lambda: tarvik.parse(input="", extra=1))
    failing(lambda: tarvik.serialize({"Call": {"function_name": "f", "arguments": [("a",)]}}))
    failing(lambda: tarvik.serialize({"Schema": {"id": 1, "label": "x", "fields": [
        {"name": "a", "field_type": "Int"}, {"name": "b", "field_type": "Bool"}]}}))
    failing(lambda: tarvik.from_json({"a": [1, 2, {"b": float("nan")}]}))
    failing(lambda: tarvik.from_json(cyclic_list()))
    failing(lambda: tarvik.serialize_result(lookup, 1, status=1))
    # The error paths not taken above, at least one per kind of failure of each function.
    failing(lambda: tarvik.to_json(None))
    failing(lambda: tarvik.to_json())
    failing(lambda: tarvik.serialize([MESSAGES[0]]))
    failing(lambda: tarvik.serialize({"Data": {"records": [["a", 1]]}}))
    failing(lambda: tarvik.from_json({1: "a"}))
    failing(lambda: tarvik.from_json({"a": [2**70]}))
    failing(lambda: tarvik.from_json([b"bytes"]))
    failing(lambda: tarvik.tool(42), AttributeError)
    failing(lambda: tarvik.tool(unresolved_hint), NameError)
    tarvik.tool(places)
    tarvik.serialize_result(places, PLACES)
    failing(lambda: tarvik.serialize_result(not_described, 1), AttributeError)
    failing(lambda: tarvik.serialize_result(places, [{"city": {"x": {1, 2}}}]))
    failing(lambda: tarvik.serialize_result(NodeMarker, cyclic_node()), RecursionError)
    failing(lambda: tarvik.serialize_result(MalformedMarker, 1))


def rss_kib():
    """The resident set size now, in KiB (Linux), else the peak."""
    try:
        with open("/proc/self/statm") as statm:
            return int(statm.read().split()[1]) * os.sysconf("SC_PAGE_SIZE") // 1024
    except OSError:
        return resource.getrusage(resource.RUSAGE_SELF).ru_maxrss


@pytest.mark.skipif("libasan" in os.environ.get("LD_PRELOAD", ""),
                    reason="AddressSanitizer holds freed memory in quarantine")
def test_memory_stays_flat_over_many_calls():
    tarvik.tool(lookup)
    for _ in range(500):  # warm up caches, interned strings and the allocator
        exercise_every_function()
    rounds = 10_000
    gc.collect()
    blocks_before = sys.getallocatedblocks()
    rss_before = rss_kib()
    for _ in range(rounds):
        exercise_every_function()
    gc.collect()
    # Live Python objects: one kept reference per round would add `rounds` blocks.
    block_growth = sys.getallocatedblocks() - blocks_before
    # Resident memory: what C++ code or large Python buffers keep.
    rss_growth = rss_kib() - rss_before
    print(f"\nmemory after {rounds} rounds: {block_growth:+d} Python blocks, "
          f"RSS {rss_growth:+d} KiB")
    assert block_growth < rounds // 10
    assert rss_growth < 1024


def test_recursion_error_of_tool_keeps_no_references():
    # Too slow for the many rounds above (it stops 127 classes down), and the interpreter's
    # caches still grow for a while when it repeats, so the objects it passes are counted.
    objects = [returning_cycle, CycleA, CycleB, CycleA.__annotations__, CycleB.__annotations__]
    failing(lambda: tarvik.tool(returning_cycle), RecursionError)
    before = [sys.getrefcount(o) for o in objects]
    for _ in range(100):
        failing(lambda: tarvik.tool(returning_cycle), RecursionError)
    assert [sys.getrefcount(o) for o in objects] == before


def test_arguments_keep_their_reference_counts():
    message = {"Call": {"function_name": "f", "arguments": [("a", "1")]}}
    bad = {"Call": {"function_name": "f", "arguments": [("a",)]}}
    document = {"users": [{"name": "Ann"}], "x": [1.5, None]}
    objects = [message, bad, document, TEXT, message["Call"]["arguments"][0]]
    before = [sys.getrefcount(o) for o in objects]
    for _ in range(100):
        tarvik.serialize(message)
        failing(lambda: tarvik.serialize(bad))
        tarvik.from_json(document)
        tarvik.parse(TEXT)
    assert [sys.getrefcount(o) for o in objects] == before

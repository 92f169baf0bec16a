"""serialize_result: a decorated function's return value as notation text."""

import json
import sys
import pytest

import tarvik


def result_text(columns, rows, status="SUCCESS", error=None):
    text = f"[RESULT]\n[{columns}]\n" + "".join(row + "\n" for row in rows)
    text += f"[STATUS:str]\n{status}\n[ERROR:str]\n"
    return text if error is None else text + error + "\n"


def data_text(label, fields, rows):
    return f"[SCHEMA:{label}]\n{fields}\n[DATA]\n" + "".join(row + "\n" for row in rows) + "\n"


class Address:
    street: str
    zip: int


class Person:
    name: str
    home: Address
    score: float


@tarvik.tool
def find(name: str, limit: int = 10) -> list[Person]:
    pass


class Triple:
    a: str
    b: int
    c: float


@tarvik.tool
def three_columns() -> Triple:
    pass


@tarvik.tool
def one_column() -> str:
    pass


@tarvik.tool
def nothing():
    pass


class Holder:
    label: str
    home: Address


@tarvik.tool
def holders() -> list[Holder]:
    pass


def marked(text):
    """An object carrying hand-written notation, as serialize_result accepts any such object."""

    class Marked:
        __tarvik__ = text

    return Marked


def hand_written(schemas, outputs):
    return marked(schemas + f"[FUNCTIONS]\n[f]\nDESC[d]\nIN[]\nOUT[{outputs}]\n\n")


ADDRESS = "ID:int|street:str|zip:int"
PERSON_COLUMNS = "name:str|home:@Address.ID|score:float"


def test_worked_example():
    # None is an absent value: Bob's home makes no Address record, and his score is empty.
    value = [
        {"name": "Ann", "home": {"street": "Main", "zip": 42}, "score": 9.5},
        {"name": "Bob", "home": None, "score": None},
    ]
    assert tarvik.serialize_result(find, value) == data_text(
        "Address", ADDRESS, ["1|Main|42"]
    ) + result_text(PERSON_COLUMNS, ["Ann|1|9.5", "Bob|_|_"])


def test_result_reads_back_with_parse():
    value = [
        {"name": "Ann", "home": {"street": "Main", "zip": 42}, "score": 9.5},
        {"name": "Cid", "home": {"street": "High", "zip": 7}, "score": 1},
    ]
    text = tarvik.serialize_result(find, value, status="ERROR", error="partial")
    assert tarvik.parse(text) == [
        {"Schema": {"id": 0, "label": "Address", "fields": [
            {"name": "ID", "field_type": "Int"},
            {"name": "street", "field_type": "Str"},
            {"name": "zip", "field_type": "Int"},
        ]}},
        {"Data": {"schema_label": "Address", "records": [["1", "Main", "42"], ["2", "High", "7"]]}},
        {"Result": {
            "output_schema": [
                {"name": "name", "param_type": "Str", "required": False},
                {"name": "home", "param_type": {"Reference": ("Address", "ID")}, "required": False},
                {"name": "score", "param_type": "Float", "required": False},
            ],
            "records": [["Ann", "1", "9.5"], ["Cid", "2", "1"]],
            "status": "Error",
            "error_message": "partial",
        }},
    ]


def test_multi_line_docstring_function_serialises():
    @tarvik.tool
    def documented() -> int:
        """Counts.

        Returns:
            the count
        """

    assert tarvik.serialize_result(documented, 3) == result_text("result:int", ["3"])


class Label(str):
    def __str__(self):
        return "label!"


THREE = "a:str|b:int|c:float"
ONE = "result:str"


@pytest.mark.parametrize(
    "func, columns, value, rows",
    [
        pytest.param(three_columns, THREE, None, ["_|_|_"], id="none-row"),
        pytest.param(three_columns, THREE, [], [], id="empty-list"),
        pytest.param(three_columns, THREE, {"b": 2}, ["_|2|_"], id="missing-keys"),
        pytest.param(three_columns, THREE, {"c": 1.5, "x": 9, "a": "A"}, ["A|_|1.5"],
                     id="extra-keys"),
        pytest.param(three_columns, THREE, {"a": None, "b": 0, "c": 0.0}, ["_|0|0.0"],
                     id="none-key-is-absent"),
        pytest.param(three_columns, THREE, 7, ["7|_|_"], id="scalar-fills-first-column"),
        pytest.param(three_columns, THREE, [1, "x", None], ["1|_|_", "x|_|_", "_|_|_"],
                     id="list-of-scalars"),
        pytest.param(three_columns, THREE, (1, "x"), ["(1, 'x')|_|_"], id="tuple-is-one-row"),
        pytest.param(three_columns, THREE, {"a": True, "b": False, "c": 1e20},
                     ["True|False|1e+20"], id="python-texts"),
        pytest.param(three_columns, THREE, {"a": 0.1, "b": -3.5, "c": float("nan")},
                     ["0.1|-3.5|nan"], id="types-not-checked"),
        pytest.param(three_columns, THREE, {"a": "", "b": "_"}, ["_|_|_"],
                     id="empty-and-underscore"),
        pytest.param(three_columns, THREE, {"a": Label("x")}, ["label!|_|_"],
                     id="str-subclass-uses-str"),
        pytest.param(three_columns, THREE, {"a": {"b": 1, "a": [1, "é", None]}, "c": []},
                     ['{"b": 1, "a": [1, "\\u00e9", null]}|_|[]'], id="json-default-format"),
        pytest.param(one_column, ONE, {"result": {"x": float("nan")}}, ['{"x": NaN}'],
                     id="json-nan"),
        pytest.param(one_column, ONE, [[1, 2], {}, {"result": (1, 2)}], ["[1, 2]", "_", "(1, 2)"],
                     id="list-elements"),
        pytest.param(nothing, "", {"a": 1}, [""], id="no-outputs-dict"),
        pytest.param(nothing, "", 5, [""], id="no-outputs-scalar"),
        pytest.param(nothing, "", [1, None], ["", ""], id="no-outputs-list"),
    ],
)
def test_rows(func, columns, value, rows):
    assert tarvik.serialize_result(func, value) == result_text(columns, rows)


def test_dict_and_list_subclasses_count():
    class Row(dict):
        pass

    class Rows(list):
        pass

    value = Rows([Row(a="x"), Row(b=1)])
    assert tarvik.serialize_result(three_columns, value) == result_text(
        "a:str|b:int|c:float", ["x|_|_", "_|1|_"]
    )


def test_ids_follow_element_order_and_restart_per_call():
    value = [
        {"label": "first", "home": {"street": "A", "zip": 1}},
        {"label": "none", "home": None},
        {"label": "second", "home": {"street": "B"}},
    ]
    expected = data_text("Address", ADDRESS, ["1|A|1", "2|B|_"]) + result_text(
        "label:str|home:@Address.ID", ["first|1", "none|_", "second|2"]
    )
    assert tarvik.serialize_result(holders, value) == expected
    assert tarvik.serialize_result(holders, value) == expected


def test_scalar_in_a_reference_column_makes_a_record():
    assert tarvik.serialize_result(holders, {"label": "x", "home": "Main"}) == data_text(
        "Address", ADDRESS, ["1|Main|_"]
    ) + result_text("label:str|home:@Address.ID", ["x|1"])


NODE = "[SCHEMA:Node]\nID:int|value:int|child:@Node.ID\n\n"


def test_nested_record_of_the_same_schema_is_listed_first():
    func = hand_written(NODE, "root:@Node.ID")
    value = {"root": {"value": 1, "child": {"value": 2, "child": {"value": 3}}}}
    assert tarvik.serialize_result(func, value) == data_text(
        "Node", "ID:int|value:int|child:@Node.ID", ["3|3|_", "2|2|3", "1|1|2"]
    ) + result_text("root:@Node.ID", ["1"])


def test_labels_come_out_in_order_of_first_completed_record():
    # Inner records complete before the record holding them; otherwise output column order.
    schemas = (
        "[SCHEMA:B]\nID:int|name:str\n\n"
        "[SCHEMA:A]\nID:int|b:@B.ID\n\n"
        "[SCHEMA:C]\nID:int|name:str\n\n"
    )
    func = hand_written(schemas, "c:@C.ID|a:@A.ID|b:@B.ID")
    value = {"b": {"name": "b2"}, "a": {"b": {"name": "b1"}}, "c": {"name": "c1"}}
    assert tarvik.serialize_result(func, value) == (
        data_text("C", "ID:int|name:str", ["1|c1"])
        + data_text("B", "ID:int|name:str", ["1|b1", "2|b2"])
        + data_text("A", "ID:int|b:@B.ID", ["1|1"])
        + result_text("c:@C.ID|a:@A.ID|b:@B.ID", ["1|1|2"])
    )


def test_first_schema_of_a_label_is_used():
    schemas = "[SCHEMA:T]\nID:int|x:str\n\n[SCHEMA:T]\nID:int|y:str|z:str\n\n"
    func = hand_written(schemas, "t:@T.ID")
    assert tarvik.serialize_result(func, {"t": {"x": "1", "y": "2"}}) == data_text(
        "T", "ID:int|x:str", ["1|1"]
    ) + result_text("t:@T.ID", ["1"])


def test_last_functions_message_gives_the_outputs():
    text = (
        "[FUNCTIONS]\n[f]\nDESC[d]\nIN[]\nOUT[a:str]\n\n"
        "[FUNCTIONS]\n\n"
        "[FUNCTIONS]\n[g]\nDESC[d]\nIN[]\nOUT[b:int|c:int]\n\n[h]\nDESC[d]\nIN[]\nOUT[z:str]\n\n"
    )
    assert tarvik.serialize_result(marked(text), {"b": 1, "c": 2}) == result_text(
        "b:int|c:int", ["1|2"]
    )


def test_schema_with_only_an_id_column():
    func = hand_written("[SCHEMA:Tag]\nID:int\n\n", "tag:@Tag.ID")
    assert tarvik.serialize_result(func, {"tag": "anything"}) == data_text(
        "Tag", "ID:int", ["1"]
    ) + result_text("tag:@Tag.ID", ["1"])


def test_without_nested_objects_only_the_result_is_written():
    assert tarvik.serialize_result(holders, [{"label": "x"}]) == result_text(
        "label:str|home:@Address.ID", ["x|_"]
    )


@pytest.mark.parametrize(
    "arguments, status, error",
    [
        pytest.param({}, "SUCCESS", None, id="default"),
        pytest.param({"status": "ERROR"}, "ERROR", None, id="error"),
        pytest.param({"status": "error"}, "SUCCESS", None, id="lower-case-error"),
        pytest.param({"status": "SUCCESS"}, "SUCCESS", None, id="success"),
        pytest.param({"status": None, "error": None}, "SUCCESS", None, id="explicit-none"),
        pytest.param({"status": "ERROR "}, "SUCCESS", None, id="not-exactly-error"),
        pytest.param({"error": "went wrong"}, "SUCCESS", "went wrong", id="message-without-status"),
        pytest.param({"status": "ERROR", "error": "boom"}, "ERROR", "boom", id="error-with-message"),
    ],
)
def test_status_and_error(arguments, status, error):
    assert tarvik.serialize_result(one_column, "v", **arguments) == result_text(
        "result:str", ["v"], status, error
    )


def test_positional_status_and_error():
    assert tarvik.serialize_result(one_column, "v", "ERROR", "boom") == result_text(
        "result:str", ["v"], "ERROR", "boom"
    )


def test_func_and_value_are_not_modified():
    value = [{"name": "Ann", "home": {"street": "Main", "zip": 42}, "score": 9.5}]
    before = find.__tarvik__
    tarvik.serialize_result(find, value)
    assert find.__tarvik__ == before
    assert value == [{"name": "Ann", "home": {"street": "Main", "zip": 42}, "score": 9.5}]


# --- failures ---------------------------------------------------------------------------------


def undecorated():
    pass


class Unprintable:
    def __str__(self):
        raise LookupError("cannot print")


class CollidingKey:
    """Hashes like "a", so looking "a" up compares with it, and the comparison fails."""

    def __hash__(self):
        return hash("a")

    def __eq__(self, other):
        raise ArithmeticError("no comparison")


@pytest.mark.parametrize(
    "func, value, arguments, error, message",
    [
        pytest.param(one_column, 1, {"status": 1},
                     TypeError, "serialize_result() argument 'status' must be str or None, not int",
                     id="status-not-text"),
        pytest.param(one_column, 1, {"error": b"x"},
                     TypeError, "serialize_result() argument 'error' must be str or None, not bytes",
                     id="error-not-text"),
        pytest.param(undecorated, 1, {}, AttributeError,
                     "'function' object has no attribute '__tarvik__'", id="undecorated"),
        pytest.param(marked(5), 1, {}, TypeError, "__tarvik__ must be a str, not int",
                     id="marker-not-text"),
        pytest.param(marked("[FUNCTIONS]\n[f]\nIN[]\n"), 1, {}, ValueError,
                     "Malformed line: Expected DESC, found: IN[]", id="marker-not-notation"),
        pytest.param(marked("[SCHEMA:x]\n"), 1, {}, ValueError, "Unexpected End of File",
                     id="marker-truncated"),
        pytest.param(hand_written("", "a:str|g:@Ghost.ID"), {"g": {}}, {}, ValueError,
                     "Schema Ghost not found", id="missing-schema"),
        pytest.param(hand_written("[SCHEMA:ghost]\nID:int\n\n", "g:@Ghost.ID"), 5, {}, ValueError,
                     "Schema Ghost not found", id="labels-are-case-sensitive"),
        pytest.param(one_column, Unprintable(), {}, LookupError, "cannot print", id="str-fails"),
        pytest.param(one_column, {"result": {"x": {1, 2}}}, {}, TypeError,
                     "Object of type set is not JSON serializable", id="json-fails"),
        pytest.param(three_columns, {CollidingKey(): 1}, {}, ArithmeticError, "no comparison",
                     id="dict-lookup-fails"),
    ],
)
def test_failures(func, value, arguments, error, message):
    with pytest.raises(error) as caught:
        tarvik.serialize_result(func, value, **arguments)
    assert type(caught.value) is error
    assert str(caught.value) == message


def test_status_checked_before_the_marker():
    with pytest.raises(TypeError, match="'status'"):
        tarvik.serialize_result(undecorated, 1, status=1)


def test_json_dumps_error_is_the_same_object_type_and_text():
    nested = {"x": object()}
    with pytest.raises(TypeError) as expected:
        json.dumps(nested)
    with pytest.raises(TypeError) as caught:
        tarvik.serialize_result(one_column, {"result": nested})
    assert str(caught.value) == str(expected.value)


def test_json_is_imported_only_when_needed(monkeypatch):
    monkeypatch.setitem(sys.modules, "json", None)
    assert tarvik.serialize_result(one_column, 1) == result_text("result:str", ["1"])
    with pytest.raises(ImportError):
        tarvik.serialize_result(one_column, [[1]])


def test_value_that_holds_itself_stops_with_recursion_error():
    func = hand_written(NODE, "root:@Node.ID")
    node = {"value": 1}
    node["child"] = node
    with pytest.raises(RecursionError):
        tarvik.serialize_result(func, {"root": node})


def test_scalar_in_a_self_referencing_first_column_stops_with_recursion_error():
    func = hand_written("[SCHEMA:Loop]\nID:int|next:@Loop.ID\n\n", "root:@Loop.ID")
    with pytest.raises(RecursionError):
        tarvik.serialize_result(func, 5)


def test_deep_but_finite_nesting():
    func = hand_written(NODE, "root:@Node.ID")
    node = None
    for i in range(500):
        node = {"value": i, "child": node}
    text = tarvik.serialize_result(func, {"root": node})
    assert text.endswith(result_text("root:@Node.ID", ["1"]))
    assert "\n500|0|_\n" in text and "\n1|499|2\n" in text


def test_list_changed_while_converting():
    class Shrinking:
        def __init__(self, rows):
            self.rows = rows

        def __str__(self):
            self.rows.clear()
            return "s"

    rows = []
    rows.extend([Shrinking(rows), "gone"])
    assert tarvik.serialize_result(one_column, rows) == result_text("result:str", ["s"])

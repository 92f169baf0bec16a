"""Values far beyond everyday sizes: each gives its result or a clean ValueError, never a crash,
a RecursionError from deep inside the module or a hang."""

import pytest

import tarvik

DEEP = 10_000

TOO_DEEP = ("value nested too deeply: more than 127 levels of lists and dicts "
            "(or a value that contains itself)")


def nested_lists(depth):
    value = []
    for _ in range(depth - 1):
        value = [value]
    return value


def nested_dicts(depth):
    value = {}
    for _ in range(depth - 1):
        value = {"a": value}
    return value


def nested_mixed(depth):
    value = None
    for i in range(depth):
        value = (value,) if i % 2 else {"a": value}
    return value


def cyclic_list():
    value = ["x"]
    value.append(value)
    return value


def cyclic_dict():
    value = {}
    value["a"] = value
    return value


def cycle_through_list_and_dict():
    outer = {"rows": []}
    outer["rows"].append({"back": outer})
    return outer


@pytest.mark.parametrize("value", [
    pytest.param(nested_lists(DEEP), id="deep-lists"),
    pytest.param(nested_dicts(DEEP), id="deep-dicts"),
    pytest.param(nested_mixed(DEEP), id="deep-dicts-and-tuples"),
    pytest.param({"call": {"function": "f", "arguments": {"a": nested_dicts(DEEP)}}},
                 id="deep-call-argument"),
    pytest.param(cyclic_list(), id="cyclic-list"),
    pytest.param(cyclic_dict(), id="cyclic-dict"),
    pytest.param(cycle_through_list_and_dict(), id="cycle-through-list-and-dict"),
])
def test_from_json_refuses_deep_and_cyclic_values(value):
    with pytest.raises(ValueError) as caught:
        tarvik.from_json(value)
    assert str(caught.value) == TOO_DEEP


# Where the structured form expects a string, a list of strings or a block, a deep or cyclic
# value is simply of the wrong type; where it skips a member it never looks inside.
def call_with(function_name=None, arguments=None, **extra):
    block = {"function_name": "f" if function_name is None else function_name,
             "arguments": [] if arguments is None else arguments, **extra}
    return {"Call": block}


@pytest.mark.parametrize("message, error", [
    pytest.param(nested_dicts(DEEP), "unknown variant `a`", id="deep-message"),
    pytest.param({"Call": nested_dicts(DEEP)}, "missing field `function_name`", id="deep-block"),
    pytest.param(call_with(function_name=nested_lists(DEEP)), "unexpected type",
                 id="deep-name"),
    pytest.param(call_with(arguments=nested_lists(DEEP)), "expected sequence of length 2, got 1",
                 id="deep-arguments"),
    pytest.param({"Data": {"schema_label": None, "records": nested_lists(DEEP)}},
                 "unexpected type", id="deep-records"),
    pytest.param(cyclic_dict(), "unknown variant `a`", id="cyclic-message"),
    pytest.param({"Call": cyclic_dict()}, "missing field `function_name`", id="cyclic-block"),
    pytest.param(call_with(arguments=cyclic_list()), "unexpected type: str object",
                 id="cyclic-arguments"),
    pytest.param({"Data": {"schema_label": None, "records": cyclic_list()}}, "unexpected type",
                 id="cyclic-records"),
])
def test_serialize_refuses_deep_and_cyclic_values(message, error):
    with pytest.raises(ValueError) as caught:
        tarvik.serialize(message)
    assert str(caught.value).startswith(error)


@pytest.mark.parametrize("skipped", [
    pytest.param(nested_dicts(DEEP), id="deep"),
    pytest.param(cyclic_list(), id="cyclic"),
])
def test_serialize_skips_deep_and_cyclic_members_it_does_not_know(skipped):
    assert tarvik.serialize(call_with(extra=skipped)) == "[CALL]\n[f]\n"


def test_ten_megabyte_line_is_read_whole():
    value = "v" * 10_000_000
    text = f"[CALL]\n[f]\nkey:{value}\n"
    assert tarvik.parse(text) == [{"Call": {"function_name": "f", "arguments": [("key", value)]}}]
    assert tarvik.to_json(text) == {"call": {"arguments": {"key": value}, "function": "f"}}
    assert tarvik.from_json({"call": {"function": "f", "arguments": {"key": value}}}) == text + "\n"

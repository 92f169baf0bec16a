"""from_json reads plain documents in place and their arrays of objects one item at a time.
Whatever an item holds, the result must be what the general conversion of the same content
gives: the same text, or the same error, also when the offending value sits deep in a later
item of an array group."""

from collections import UserDict

import pytest
import tarvik


def orders(second_total):
    return {"page": 1, "orders": [
        {"id": 1, "total": 2.5, "customer": {"name": "Ann"}, "lines": [{"sku": "a", "qty": 1}]},
        {"id": 2, "total": second_total, "customer": {"name": "Bob"}, "lines": [{"sku": "b"}]},
    ]}


def grouped_in_member(value):
    return {"n": "x", "g": {"rows": [{"a": 1}, {"a": {"deep": [value]}}]}}


# A document with a value that plain reading passes on to the general conversion, and the
# same content in plain values.
SAME_CONTENT = [
    pytest.param(orders((2.5, 3)), orders([2.5, 3]), id="tuple-in-later-item"),
    pytest.param(orders({7}), orders([7]), id="set-in-later-item"),
    pytest.param(orders(2**64 - 1), orders(2**64 - 1), id="unsigned-64-bit-int"),
    pytest.param(orders(UserDict(b=1, a=2)), orders({"a": 2, "b": 1}), id="mapping-in-later-item"),
    pytest.param(grouped_in_member(frozenset([1])), grouped_in_member([1]),
                 id="frozenset-in-group-of-member"),
    pytest.param({"page": 1, "orders": ({"a": 1}, {"a": 2})},
                 {"page": 1, "orders": [{"a": 1}, {"a": 2}]}, id="tuple-of-objects"),
    pytest.param({"orders": [{"a": 1}, 5, "s", None, {"a": True}]},
                 {"orders": [{"a": 1}, 5, "s", None, {"a": True}]}, id="items-not-objects"),
]


@pytest.mark.parametrize("document, plain", SAME_CONTENT)
def test_items_of_other_types_give_the_text_of_the_same_content(document, plain):
    text = tarvik.from_json(plain)
    assert text.startswith("[SCHEMA:")
    assert tarvik.from_json(document) == text


REFUSED_IN_LATER_ITEM = [
    pytest.param(orders(float("nan")), "float out of range: nan has no JSON form", id="nan"),
    pytest.param(orders(2**70), "integer out of range: 1180591620717411303424 does not fit in "
                 "64 bits", id="int-beyond-64-bits"),
    pytest.param(grouped_in_member({1: 2}), "dict keys must have type str", id="int-key"),
    pytest.param(grouped_in_member(b"x"), "unexpected type: bytes object, expected a JSON value",
                 id="bytes"),
]


@pytest.mark.parametrize("document, text", REFUSED_IN_LATER_ITEM)
def test_a_bad_value_in_a_later_item_still_raises(document, text):
    with pytest.raises(ValueError) as caught:
        tarvik.from_json(document)
    assert caught.value.args == (text,)


def test_a_str_without_utf8_in_a_later_item_still_raises():
    with pytest.raises(UnicodeEncodeError):
        tarvik.from_json(orders("\ud800"))


def test_items_nested_deeply_are_refused_as_before():
    value = []
    for _ in range(123):
        value = [value]
    # The document, the array and its item make three levels, 124 lists the rest: 127 in all
    # is allowed ...
    assert tarvik.from_json({"xs": [{"a": 1}, {"a": value}]}).startswith("[SCHEMA:xs]")
    # ... and one more is not.
    with pytest.raises(ValueError, match="nested too deeply"):
        tarvik.from_json({"xs": [{"a": 1}, {"a": [value]}]})

"""Properties of the four conversions on generated inputs (hypothesis).

- parse and to_json take any str: they return, or raise ValueError with the reader's message.
- A message made only of what the notation carries comes back from parse(serialize(m)) as m,
  up to the three things the writer does not write: a Schema's id, a Data block's schema label
  (a message written alone has none) and the required flags of a result's columns.
- from_json takes any JSON-like value: it returns text or raises ValueError or TypeError, and
  to_json of that text returns or raises ValueError. For documents whose keys and strings the
  notation carries (below), to_json(from_json(d)) returns.

Examples are derandomized, so every run tries the same inputs and a failure reproduces; the
fuzzers in fuzz/ are where new inputs are searched for.
"""

import string

from hypothesis import HealthCheck, given, settings
from hypothesis import strategies as st

import tarvik

settings.register_profile(
    "tarvik", max_examples=150, deadline=None, derandomize=True, database=None,
    suppress_health_check=[HealthCheck.too_slow])
settings.load_profile("tarvik")

KINDS = {"Schema", "Data", "Functions", "Call", "Result"}

# Unicode White_Space: what the reader trims from lines and values.
WHITE_SPACE = frozenset("\t\n\x0b\x0c\r \x85\xa0\u1680\u2028\u2029\u202f\u205f\u3000"
                        + "".join(chr(c) for c in range(0x2000, 0x200B)))

MARKERS = ["[SCHEMA:", "[DATA]", "[FUNCTIONS]", "[CALL]", "[RESULT]", "[STATUS:str]",
           "[ERROR:str]", "SUCCESS", "ERROR", "DESC[", "IN[", "OUT[", ":int", ":str", ":float",
           ":any", ":@", ".", "*", "|", "_", "[", "]", ":", "\n", "\r\n", "\xa0", "\u3000"]

# Text shaped like notation: markers, line ends and short runs of any characters.
notation_like = st.lists(st.sampled_from(MARKERS) | st.text(max_size=6), max_size=40).map("".join)


def trim(text: str) -> str:
    start, end = 0, len(text)
    while start < end and text[start] in WHITE_SPACE:
        start += 1
    while end > start and text[end - 1] in WHITE_SPACE:
        end -= 1
    return text[start:end]


# ---------------------------------------------------------------- any text


@given(st.text() | notation_like)
def test_parse_returns_messages_or_raises_value_error(text):
    try:
        messages = tarvik.parse(text)
    except ValueError:
        return
    assert isinstance(messages, list)
    for message in messages:
        assert isinstance(message, dict) and len(message) == 1 and set(message) <= KINDS
    # What was read is written and read again as the same messages.
    assert tarvik.parse("".join(tarvik.serialize(m) for m in messages)) == messages


@given(st.text() | notation_like)
def test_to_json_returns_a_document_or_raises_value_error(text):
    try:
        document = tarvik.to_json(text)
    except ValueError:
        return
    assert isinstance(document, dict)


# ---------------------------------------------------------------- messages the notation carries


def carried(exclude: str, *, no_start: str = "", no_end: str = "", min_size: int = 0,
            max_size: int = 8):
    """Text the reader gives back as it stands: no line feed or `exclude` character, no
    White_Space at either end and none of `no_start` / `no_end` there."""
    alphabet = st.characters(exclude_categories=("Cs",), exclude_characters="\n" + exclude)

    def clean(text: str) -> str:
        while True:
            before = text
            text = trim(text).lstrip(no_start).rstrip(no_end) if (no_start or no_end) else trim(text)
            if text == before:
                return text

    return st.text(alphabet, min_size=min_size, max_size=max_size).map(clean)


name = carried("|:[]")                      # field and parameter names
reference_part = carried("|:.[]*")           # either side of "@label.field"
label = carried("", no_start="[", no_end="]")
# "_" reads as the empty value, so it stands for it; a record's first value never begins "[".
value = carried("|").map(lambda v: "" if v == "_" else v)
first_value = value.map(lambda v: v.lstrip("["))
description = st.text(st.characters(exclude_categories=("Cs",), exclude_characters="\n"),
                      max_size=12)
# Names that begin like another block's header are written with one more "[".
function_name = (carried("", no_start="[", no_end="]")
                 | st.sampled_from(["DATA]x", "SCHEMA", "SCHEMA_LIST", "CALL]y", "RESULT]z",
                                    "FUNCTIONS]w"]))

dsl_type = (st.sampled_from(["Int", "Str", "Float", "Any"])
            | st.tuples(reference_part, reference_part).map(lambda p: {"Reference": p}))
record = st.builds(lambda first, rest: [first, *rest], first_value, st.lists(value, max_size=4))
records = st.lists(record, max_size=4)
params = st.lists(st.fixed_dictionaries(
    {"name": name, "param_type": dsl_type, "required": st.booleans()}), max_size=4)

schema = st.fixed_dictionaries({
    "id": st.integers(-2**31, 2**31 - 1),
    "label": label,
    "fields": st.lists(st.fixed_dictionaries({"name": name, "field_type": dsl_type}),
                       min_size=1, max_size=4),
}).map(lambda block: {"Schema": block})
data = st.fixed_dictionaries({
    "schema_label": st.none() | label,
    "records": records,
}).map(lambda block: {"Data": block})
functions = st.fixed_dictionaries({
    "functions": st.lists(st.fixed_dictionaries({
        "name": function_name, "description": description, "inputs": params, "outputs": params,
    }), max_size=3),
}).map(lambda block: {"Functions": block})
# A key does not begin with "[" (that ends the block) and holds no ":" (the first one divides).
argument = st.tuples(carried(":", no_start="[", no_end=""), carried("", no_end=""))
call = st.fixed_dictionaries({
    "function_name": carried("", no_start="[", no_end="]"),
    "arguments": st.lists(argument, max_size=4),
}).map(lambda block: {"Call": block})
result = st.fixed_dictionaries({
    "output_schema": params,
    "records": records,
    "status": st.sampled_from(["Success", "Error"]),
    "error_message": st.none() | carried("", no_start="[", min_size=1).filter(bool),
}).map(lambda block: {"Result": block})


def without_what_is_not_written(message):
    """The message as reading its text alone gives it back."""
    kind, block = next(iter(message.items()))
    if kind == "Schema":
        block = {**block, "id": 0}
    elif kind == "Data":
        block = {**block, "schema_label": None}
    elif kind == "Result":
        block = {**block, "output_schema": [{**p, "required": False}
                                             for p in block["output_schema"]]}
    return {kind: block}


@given(schema | data | functions | call | result)
def test_serialized_message_reads_back(message):
    text = tarvik.serialize(message)
    assert tarvik.parse(text) == [without_what_is_not_written(message)]


# ---------------------------------------------------------------- JSON-like values

any_scalar = (st.none() | st.booleans() | st.integers() | st.floats() | st.text(max_size=8))
json_like = st.recursive(
    any_scalar,
    lambda inner: (st.lists(inner, max_size=4) | st.tuples(inner, inner)
                   | st.dictionaries(st.text(max_size=6) | st.integers(), inner, max_size=4)),
    max_leaves=30)


@given(json_like | st.fixed_dictionaries({"result": json_like})
       | st.fixed_dictionaries({"call": json_like}))
def test_from_json_returns_text_or_raises_value_or_type_error(value):
    try:
        text = tarvik.from_json(value)
    except (ValueError, TypeError):
        return
    assert isinstance(text, str)
    # Strings may hold what the notation cannot carry ("|", line breaks); reading such text
    # back may fail, but only with the reader's ValueError.
    try:
        tarvik.to_json(text)
    except ValueError:
        pass


# Documents the notation carries back: keys and strings without line breaks, separators or
# brackets, and tables whose rows all have the same members. (Objects of one label with other
# members give records of another width than the label's schema, which the reader refuses, and
# a result row's first cell written as a JSON array would begin with "[".)
safe_text = st.text(string.ascii_letters + string.digits + " .,-é中", max_size=8)
safe_scalar = (st.none() | st.booleans() | st.integers(-2**63, 2**64 - 1)
               | st.floats(allow_nan=False, allow_infinity=False) | safe_text)
column = st.text(string.ascii_lowercase, min_size=1, max_size=4)
table_name = st.text(string.ascii_uppercase, min_size=1, max_size=4)
sibling = st.text(string.digits, min_size=1, max_size=3)


def table(cell):
    return st.lists(column, min_size=1, max_size=4, unique=True).flatmap(
        lambda keys: st.lists(st.fixed_dictionaries({k: cell for k in keys}),
                              min_size=1, max_size=4))


safe_json = st.recursive(
    safe_scalar,
    lambda inner: st.lists(inner, max_size=4) | st.dictionaries(column, inner, max_size=4),
    max_leaves=20)
data_document = st.builds(
    lambda tables, siblings: {**tables, **siblings},
    st.dictionaries(table_name, table(safe_scalar | st.lists(safe_scalar, max_size=3)),
                    min_size=1, max_size=3),
    st.dictionaries(sibling, safe_scalar, max_size=2))
call_document = st.fixed_dictionaries({"call": st.fixed_dictionaries(
    {"function": safe_text, "arguments": st.dictionaries(column, safe_json, max_size=4)})})
result_document = st.fixed_dictionaries({"result": st.fixed_dictionaries({
    "status": st.sampled_from(["SUCCESS", "ERROR"]),
    "data": table(safe_scalar),
})})


@given(data_document | call_document | result_document)
def test_notation_of_a_carried_document_reads_back(document):
    assert isinstance(tarvik.to_json(tarvik.from_json(document)), dict)

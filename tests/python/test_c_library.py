"""The C interface (libtarvik.so) as a ctypes caller sees it."""

from __future__ import annotations

import json
from concurrent.futures import ThreadPoolExecutor

import pytest

import c_library
from c_library import CLibrary


@pytest.fixture(scope="module")
def lib() -> CLibrary:
    if c_library.library_path() is None:
        pytest.skip(
            f"{c_library.LIBRARY_VARIABLE} is not set: it names the libtarvik.so to test "
            "(scripts/test sets it to build/test/libtarvik.so)"
        )
    return c_library.load()


# Every block kind in one text; the data block is checked against the schema before it.
ALL_KINDS = (
    b"[SCHEMA:users]\n"
    b"id:int|name:str|boss:@users.id\n"
    b"\n"
    b"[DATA]\n"
    b"1|Alice|_\n"
    b"2|Bob|1\n"
    b"\n"
    b"[FUNCTIONS]\n"
    b"[get_user]\n"
    b"DESC[Look up a user]\n"
    b"IN[id:int*]\n"
    b"OUT[name:str]\n"
    b"\n"
    b"[CALL]\n"
    b"[get_user]\n"
    b"id:2\n"
    b"[RESULT]\n"
    b"[name:str]\n"
    b"Bob\n"
    b"[STATUS:str]\n"
    b"SUCCESS\n"
    b"[ERROR:str]\n"
)

CALL_JSON = b'{"Call":{"function_name":"add","arguments":[["a","1"],["b","2"]]}}'
CALL_NOTATION = b"[CALL]\n[add]\na:1\nb:2\n"


def compact(value: object) -> bytes:
    """JSON text as the library writes it: no whitespace, non-ASCII unescaped."""
    return json.dumps(value, separators=(",", ":"), ensure_ascii=False).encode()


# --- The common frame: null arguments and text that is not UTF-8 ------------------------

CONVERTERS = ("parse", "serialize", "to_json", "from_json")

# (converter, prefix, suffix, whether the result shows the slot): prefix + slot + suffix is
# a valid argument for every well-formed slot.
SLOTTED_ARGUMENTS = [
    pytest.param("parse", b"[CALL]\n[f]\nk:", b"\n", True, id="parse"),
    pytest.param("parse", b"note ", b"\n[CALL]\n[f]\n", False, id="parse_outside_blocks"),
    pytest.param(
        "serialize",
        b'{"Call":{"function_name":"f","arguments":[["k","',
        b'"]]}}',
        True,
        id="serialize",
    ),
    pytest.param("to_json", b"[CALL]\n[f]\nk:", b"\n", True, id="to_json"),
    pytest.param(
        "from_json", b'{"call":{"function":"f","arguments":{"k":"', b'"}}}', True, id="from_json"
    ),
]

WELL_FORMED = [
    pytest.param(b"plain", id="ascii_only"),
    pytest.param(b"\xc2\x80", id="u0080"),
    pytest.param(b"\xdf\xbf", id="u07ff"),
    pytest.param(b"\xe0\xa0\x80", id="u0800"),
    pytest.param(b"\xed\x9f\xbf", id="ud7ff"),
    pytest.param(b"\xee\x80\x80", id="ue000"),
    pytest.param(b"\xef\xbf\xbf", id="uffff"),
    pytest.param(b"\xf0\x90\x80\x80", id="u10000"),
    pytest.param(b"\xf4\x8f\xbf\xbf", id="u10ffff"),
    pytest.param("après 20 € 😀".encode(), id="mixed"),
]

MALFORMED = [
    pytest.param(b"\x80", id="lone_continuation"),
    pytest.param(b"abcdefghijklmnopq\xbf", id="continuation_after_ascii_run"),
    pytest.param(b"\xc0\xaf", id="overlong_slash_2"),
    pytest.param(b"\xc1\xbf", id="overlong_max_2"),
    pytest.param(b"\xe0\x80\xaf", id="overlong_slash_3"),
    pytest.param(b"\xe0\x9f\xbf", id="overlong_max_3"),
    pytest.param(b"\xf0\x80\x80\xaf", id="overlong_slash_4"),
    pytest.param(b"\xf0\x8f\xbf\xbf", id="overlong_max_4"),
    pytest.param(b"\xed\xa0\x80", id="surrogate_first"),
    pytest.param(b"\xed\xbf\xbf", id="surrogate_last"),
    pytest.param(b"\xed\xa0\xbd\xed\xb8\x80", id="surrogate_pair_as_cesu"),
    pytest.param(b"\xf4\x90\x80\x80", id="above_u10ffff"),
    pytest.param(b"\xf5\x80\x80\x80", id="lead_f5"),
    pytest.param(b"\xfe", id="byte_fe"),
    pytest.param(b"\xff", id="byte_ff"),
    pytest.param(b"\xc3", id="truncated_2"),
    pytest.param(b"\xe2\x82", id="truncated_3"),
    pytest.param(b"\xf0\x9f\x98", id="truncated_4"),
    pytest.param(b"\xe2\x82x", id="truncated_before_ascii"),
    pytest.param(b"\xc3(", id="ascii_instead_of_continuation"),
]


@pytest.mark.parametrize(("converter", "prefix", "suffix", "shows_slot"), SLOTTED_ARGUMENTS)
@pytest.mark.parametrize("slot", WELL_FORMED)
def test_well_formed_text_is_converted(
    lib: CLibrary, converter: str, prefix: bytes, suffix: bytes, shows_slot: bool, slot: bytes
) -> None:
    result = lib.converters()[converter](prefix + slot + suffix)
    assert result is not None
    if shows_slot:
        assert slot in result


@pytest.mark.parametrize(("converter", "prefix", "suffix", "shows_slot"), SLOTTED_ARGUMENTS)
@pytest.mark.parametrize("slot", MALFORMED)
def test_malformed_text_gives_null(
    lib: CLibrary, converter: str, prefix: bytes, suffix: bytes, shows_slot: bool, slot: bytes
) -> None:
    assert lib.converters()[converter](prefix + slot + suffix) is None


@pytest.mark.parametrize("converter", CONVERTERS)
def test_null_argument_gives_null(lib: CLibrary, converter: str) -> None:
    assert lib.converters()[converter](None) is None


def test_freeing_null_is_harmless(lib: CLibrary) -> None:
    lib.free_string(None)
    assert lib.parse(b"") == b"[]"  # the library still works afterwards


def test_text_ends_at_the_first_nul(lib: CLibrary) -> None:
    # ctypes passes the buffer as it is; the bytes after the NUL are never read.
    assert lib.parse(b"[CALL]\n[f]\n\x00\xff[CALL]\n") == lib.parse(b"[CALL]\n[f]\n")
    assert lib.parse(b"[CALL]\n[f]\n\x00\xff") == b'[{"Call":{"function_name":"f","arguments":[]}}]'


# --- Each conversion: argument and expected result (None: null) -------------------------

ALL_KINDS_JSON = compact(
    [
        {
            "Schema": {
                "id": 0,
                "label": "users",
                "fields": [
                    {"name": "id", "field_type": "Int"},
                    {"name": "name", "field_type": "Str"},
                    {"name": "boss", "field_type": {"Reference": ["users", "id"]}},
                ],
            }
        },
        {"Data": {"schema_label": "users", "records": [["1", "Alice", ""], ["2", "Bob", "1"]]}},
        {
            "Functions": {
                "functions": [
                    {
                        "name": "get_user",
                        "description": "Look up a user",
                        "inputs": [{"name": "id", "param_type": "Int", "required": True}],
                        "outputs": [{"name": "name", "param_type": "Str", "required": False}],
                    }
                ]
            }
        },
        {"Call": {"function_name": "get_user", "arguments": [["id", "2"]]}},
        {
            "Result": {
                "output_schema": [{"name": "name", "param_type": "Str", "required": False}],
                "records": [["Bob"]],
                "status": "Success",
                "error_message": None,
            }
        },
    ]
)


def nested_arrays(depth: int) -> bytes:
    return b"[" * depth + b"]" * depth


def data_with_skipped_arrays(depth: int) -> bytes:
    """A Data message whose skipped member holds `depth` arrays: 2 + depth open at once."""
    return b'{"Data":{"schema_label":null,"records":[],"x":' + nested_arrays(depth) + b"}}"


CONVERSIONS = [
    # tarvik_parse: always an array; any reader error gives null.
    pytest.param("parse", b"", b"[]", id="parse_empty_text"),
    pytest.param("parse", b"\n  \nsome prose\n", b"[]", id="parse_blank_and_prose_lines"),
    pytest.param("parse", CALL_NOTATION, b"[" + CALL_JSON + b"]", id="parse_one_message"),
    pytest.param(
        "parse",
        b"[CALL]\n[add]\n\n[DATA]\n",
        b'[{"Call":{"function_name":"add","arguments":[]}},'
        b'{"Data":{"schema_label":null,"records":[]}}]',
        id="parse_two_messages",
    ),
    pytest.param("parse", ALL_KINDS, ALL_KINDS_JSON, id="parse_every_kind"),
    pytest.param("parse", b"[CALL]\n", None, id="parse_error_in_first_block"),
    pytest.param(
        "parse", b"[CALL]\n[f]\n\n[DATA]\n1\n\n[RESULT]\n", None, id="parse_error_after_good_blocks"
    ),
    # tarvik_serialize: exactly one message object, JSON whitespace around it.
    pytest.param("serialize", CALL_JSON, CALL_NOTATION, id="serialize_call"),
    pytest.param(
        "serialize", b" \t\r\n" + CALL_JSON + b" \t\r\n", CALL_NOTATION, id="serialize_whitespace"
    ),
    pytest.param("serialize", b"[" + CALL_JSON + b"]", None, id="serialize_array_of_one"),
    pytest.param("serialize", ALL_KINDS_JSON, None, id="serialize_whole_parse_array"),
    pytest.param("serialize", CALL_JSON + b"x", None, id="serialize_trailing_letter"),
    pytest.param("serialize", CALL_JSON + b"\f", None, id="serialize_trailing_form_feed"),
    pytest.param("serialize", CALL_JSON + b"\xc2\xa0", None, id="serialize_trailing_nbsp"),
    pytest.param("serialize", CALL_JSON + CALL_JSON, None, id="serialize_two_messages"),
    pytest.param("serialize", b"", None, id="serialize_empty_text"),
    pytest.param("serialize", b'"Call"', None, id="serialize_kind_without_block"),
    pytest.param(
        "serialize",
        b'{"Call":{"function_name":"f","arguments":[["k","a\\u0001b"]]}}',
        b"[CALL]\n[f]\nk:a\x01b\n",
        id="serialize_control_character",
    ),
    pytest.param(
        "serialize",
        b'{"Call":{"function_name":"f","arguments":[["k","a\\u0000b"]]}}',
        None,
        id="serialize_nul_character",
    ),
    pytest.param("serialize", data_with_skipped_arrays(125), b"[DATA]\n", id="serialize_127_open"),
    pytest.param("serialize", data_with_skipped_arrays(126), None, id="serialize_128_open"),
    # tarvik_to_json: "{}" when nothing shows; compact, keys sorted; reader errors give null.
    pytest.param("to_json", b"", b"{}", id="to_json_empty_text"),
    pytest.param("to_json", b"just prose\n", b"{}", id="to_json_prose_only"),
    pytest.param("to_json", b"[SCHEMA:User]\nID:int|name:str\n", b"{}", id="to_json_schema_only"),
    pytest.param(
        "to_json",
        b"[CALL]\n[add]\na:1\nb:x y\n",
        b'{"call":{"arguments":{"a":"1","b":"x y"},"function":"add"}}',
        id="to_json_call",
    ),
    pytest.param(
        "to_json",
        b"[SCHEMA:User]\nid:int|name:str|score:float|tags:any\n[DATA]\n"
        b'1|Ann|9.5|["a"]\n2|Bob|n/a|x\n',
        b'{"User":[{"id":1,"name":"Ann","score":9.5,"tags":["a"]},'
        b'{"id":2,"name":"Bob","score":"n/a","tags":"x"}]}',
        id="to_json_typed_cells",
    ),
    pytest.param(
        "to_json", b"[CALL]\n[f]\n\n[CALL]\nnot a name\n", None, id="to_json_error_after_good_blocks"
    ),
    # tarvik_from_json: an empty line after every message; "" is a result, not null.
    pytest.param("from_json", b"[]", b"", id="from_json_empty_array"),
    pytest.param("from_json", b"7", b"", id="from_json_number"),
    pytest.param("from_json", b'{"user":{"name":"Ann"}}', b"", id="from_json_plain_object"),
    pytest.param(
        "from_json", b'{"call":{"function":"f"}}', b"[CALL]\n[f]\n\n", id="from_json_call"
    ),
    pytest.param(
        "from_json",
        b'{"users":[{"name":"Ann"},{"name":"Bob"}]}',
        b"[SCHEMA:users]\nID:int|name:str\n\n[DATA]\n1|Ann\n2|Bob\n\n",
        id="from_json_two_messages",
    ),
    pytest.param("from_json", b"", None, id="from_json_empty_text"),
    pytest.param("from_json", b"[CALL]\n[f]\n", None, id="from_json_not_json"),
    pytest.param(
        "from_json", b'{"call":{"function":"f"}}x', None, id="from_json_trailing_character"
    ),
    pytest.param(
        "from_json",
        b'{"call":{"function":"f","arguments":{"k":"\\u0000"}}}',
        None,
        id="from_json_nul_character",
    ),
    pytest.param("from_json", nested_arrays(128), None, id="from_json_128_open"),
    pytest.param("from_json", nested_arrays(1_000_000), None, id="from_json_million_open"),
]


@pytest.mark.parametrize(("converter", "argument", "expected"), CONVERSIONS)
def test_conversion(lib: CLibrary, converter: str, argument: bytes, expected: bytes | None) -> None:
    assert lib.converters()[converter](argument) == expected


def test_deepest_allowed_document_is_read(lib: CLibrary) -> None:
    assert lib.from_json(nested_arrays(127)) is not None


def test_each_parsed_element_serializes_back_to_the_same_messages(lib: CLibrary) -> None:
    array = lib.parse(ALL_KINDS)
    assert array is not None
    elements = json.loads(array)
    assert len(elements) == 5
    texts = [lib.serialize(compact(element)) for element in elements]
    assert None not in texts
    assert lib.parse(b"".join(texts)) == array


# --- Threads: all four converting exports at once -----------------------------------------

def mixed_requests() -> list[tuple[str, bytes]]:
    many_records = b"[SCHEMA:item]\nid:int|name:str|price:float\n[DATA]\n" + b"".join(
        b"%d|item %d|%d.25\n" % (i, i, i) for i in range(2000)
    )
    requests = [
        ("parse", ALL_KINDS),
        ("parse", many_records),
        ("parse", b"[CALL]\n"),
        ("to_json", ALL_KINDS),
        ("to_json", many_records),
        ("from_json", b'{"users":[{"name":"Ann","pets":[{"kind":"cat"}]},{"name":"Bob"}]}'),
        ("from_json", b'{"call":{"function":"f","arguments":{"a":1}}}'),
        ("from_json", b"[1,"),
    ]
    requests += [("serialize", compact(element)) for element in json.loads(ALL_KINDS_JSON)]
    return requests


def test_threads_get_the_single_threaded_results(lib: CLibrary) -> None:
    requests = mixed_requests()
    converters = lib.converters()
    expected = [converters[name](argument) for name, argument in requests]
    assert any(result is None for result in expected)
    assert any(result is not None for result in expected)

    rounds = 10
    work = [index for _ in range(rounds) for index in range(len(requests))]
    with ThreadPoolExecutor(max_workers=8) as pool:
        results = list(pool.map(lambda i: converters[requests[i][0]](requests[i][1]), work))
    mismatches = [i for i, result in zip(work, results) if result != expected[i]]
    assert mismatches == []

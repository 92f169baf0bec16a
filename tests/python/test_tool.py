"""The tool decorator: the notation text it stores in __tarvik__."""

import importlib.util
import inspect
import sys
import types
import typing
from typing import List, Optional

import pytest

import tarvik


def functions_text(name, description, inputs, outputs):
    return f"[FUNCTIONS]\n[{name}]\nDESC[{description}]\nIN[{inputs}]\nOUT[{outputs}]\n\n"


def schema_text(label, fields):
    return f"[SCHEMA:{label}]\n{fields}\n\n"


def described(func):
    tarvik.tool(func)
    return func.__tarvik__


class Address:
    street: str
    zip: int


class Person:
    name: str
    home: Address
    score: float


ADDRESS_SCHEMA = schema_text("Address", "ID:int|street:str|zip:int")


# --- the function definition as a whole -------------------------------------------------------


def test_worked_example():
    def find(name: str, limit: int = 10) -> list[Person]:
        return [name, limit]

    assert tarvik.tool(find) is find
    assert find.__tarvik__ == ADDRESS_SCHEMA + functions_text(
        "find",
        "No description provided",
        "name:str*|limit:int",
        "name:str*|home:@Address.ID*|score:float*",
    )
    assert find("Ann", limit=3) == ["Ann", 3]


def test_decorator_syntax_keeps_the_function():
    @tarvik.tool
    def add(a: int, b: int) -> int:
        """Adds."""
        return a + b

    assert inspect.isfunction(add)
    assert add(2, 3) == 5
    assert add.__tarvik__ == functions_text("add", "Adds.", "a:int*|b:int*", "result:int*")


def test_stored_text_reads_back():
    def find(name: str, limit: int = 10) -> list[Person]:
        """Find people.

        Args:
            name: who
        """

    messages = tarvik.parse(described(find))
    assert [next(iter(m)) for m in messages] == ["Schema", "Functions"]
    function = messages[1]["Functions"]["functions"][0]
    assert function["description"] == "Find people. Args: name: who"
    assert [p["name"] for p in function["outputs"]] == ["name", "home", "score"]
    assert function["outputs"][1]["param_type"] == {"Reference": ("Address", "ID")}


def test_decorating_twice_keeps_only_the_second_text():
    def f() -> int:
        """first"""

    tarvik.tool(f)
    f.__doc__ = "second"
    assert tarvik.tool(tarvik.tool(f)) is f
    assert f.__tarvik__ == functions_text("f", "second", "", "result:int*")


# --- outputs from the return hint -------------------------------------------------------------


class Pair:
    first: Address
    second: Address


class Inner:
    value: int


class Middle:
    inner: Inner


class Top:
    middle: Middle
    label: str


class Fields:
    ints: list[int]
    nested_ints: list[list[int]]
    flag: bool
    maybe: Optional[int]
    home: Address
    homes: list[Address]
    forward: "Address"
    number: "int"


NO_RETURN = object()


@pytest.mark.parametrize(
    "hint, schemas, outputs",
    [
        pytest.param(NO_RETURN, "", "", id="no-annotation"),
        pytest.param(None, "", "result:any*", id="none"),
        pytest.param(int, "", "result:int*", id="int"),
        pytest.param(str, "", "result:str*", id="str"),
        pytest.param(float, "", "result:float*", id="float"),
        pytest.param(bool, "", "result:any*", id="bool"),
        pytest.param(list[int], "", "result:int*", id="list-int"),
        pytest.param(List[int], "", "result:int*", id="typing-list-int"),
        pytest.param(list[list[int]], "", "result:int*", id="list-list-int"),
        pytest.param(list[list[list[int]]], "", "result:any*", id="three-list-levels"),
        pytest.param(list, "", "result:any*", id="bare-list"),
        pytest.param(dict, "", "result:any*", id="dict"),
        pytest.param(dict[str, int], "", "result:any*", id="dict-str-int"),
        pytest.param(Optional[int], "", "result:any*", id="optional-int"),
        pytest.param(int | None, "", "result:any*", id="int-or-none"),
        pytest.param("int", "", "result:int*", id="string-hint-resolved"),
        pytest.param(Address, "", "street:str*|zip:int*", id="class"),
        pytest.param(list[Address], "", "street:str*|zip:int*", id="list-of-class"),
        pytest.param(
            list[list[Address]], ADDRESS_SCHEMA, "result:@Address.ID*", id="list-list-class"
        ),
        pytest.param(
            Pair,
            ADDRESS_SCHEMA + ADDRESS_SCHEMA,
            "first:@Address.ID*|second:@Address.ID*",
            id="same-class-twice",
        ),
        pytest.param(
            Top,
            schema_text("Inner", "ID:int|value:int") + schema_text("Middle", "ID:int|inner:@Inner.ID"),
            "middle:@Middle.ID*|label:str*",
            id="inner-schema-first",
        ),
        pytest.param(
            Fields,
            ADDRESS_SCHEMA + ADDRESS_SCHEMA,
            "ints:int*|nested_ints:any*|flag:any*|maybe:any*|home:@Address.ID*"
            "|homes:@Address.ID*|forward:any*|number:int*",
            id="class-field-kinds",
        ),
    ],
)
def test_outputs(hint, schemas, outputs):
    def f():
        pass

    if hint is not NO_RETURN:
        f.__annotations__ = {"return": hint}
    assert described(f) == schemas + functions_text("f", "No description provided", "", outputs)


def test_class_without_annotations_gives_no_outputs():
    class Empty:
        pass

    def f() -> Empty:
        pass

    assert described(f) == functions_text("f", "No description provided", "", "")


class NameNotText:
    __name__ = 5


class NoNameStr:
    def __init__(self, text):
        self.text = text

    def __str__(self):
        return self.text


class StrFails:
    def __str__(self):
        raise RuntimeError("no text")


@pytest.mark.parametrize(
    "hint, outputs",
    [
        pytest.param(NoNameStr("float"), "result:float*", id="no-name-uses-str"),
        pytest.param(NoNameStr("Float"), "result:any*", id="str-is-case-sensitive"),
        pytest.param(StrFails(), "result:any*", id="str-fails"),
    ],
)
def test_hint_names_fall_back(hint, outputs):
    def f():
        pass

    f.__annotations__ = {"return": hint}
    assert described(f) == functions_text("f", "No description provided", "", outputs)


# --- inputs from the signature ----------------------------------------------------------------


@pytest.mark.parametrize(
    "source, inputs",
    [
        pytest.param("def f(a: int, b: str, c: float): pass", "a:int*|b:str*|c:float*", id="scalars"),
        pytest.param("def f(a: bool, b: Address, c: list[int]): pass", "a:any*|b:any*|c:any*",
                     id="other-types-any"),
        pytest.param("def f(a: typing.List[int], b: None): pass", "a:any*|b:any*", id="typing-and-none"),
        pytest.param("def f(a, b='x'): pass", "a:any*|b:any", id="unannotated"),
        pytest.param("def f(a: int = None, b: int = 0): pass", "a:int|b:int", id="defaults"),
        pytest.param("def f(a: 'int'): pass", "a:any*", id="string-annotation"),
        pytest.param("def f(a, /, b, *args, c: int, d: int = 1, **kwargs): pass",
                     "a:any*|b:any*|args:any*|c:int*|d:int|kwargs:any*", id="all-kinds"),
    ],
)
def test_inputs(source, inputs):
    namespace = {"Address": Address, "typing": typing}
    exec(source, namespace)
    assert described(namespace["f"]) == functions_text("f", "No description provided", inputs, "")


def test_parameter_classes_make_no_schema():
    def f(home: Address) -> int:
        pass

    assert described(f) == functions_text("f", "No description provided", "home:any*", "result:int*")


def test_method_lists_self():
    class Service:
        def lookup(self, key: str) -> str:
            """Looks up."""

    assert described(Service.lookup) == functions_text(
        "lookup", "Looks up.", "self:any*|key:str*", "result:str*"
    )


# --- postponed annotations --------------------------------------------------------------------

POSTPONED_MODULE = '''
from __future__ import annotations


class Address:
    street: str
    zip: int


class Person:
    name: str
    home: Address
    score: float


def find(name: str, limit: int = 10) -> list[Person]:
    pass


def count(items: list[str]) -> int:
    pass
'''


@pytest.fixture
def postponed(tmp_path):
    path = tmp_path / "postponed_hints.py"
    path.write_text(POSTPONED_MODULE)
    spec = importlib.util.spec_from_file_location("postponed_hints", path)
    module = importlib.util.module_from_spec(spec)
    sys.modules["postponed_hints"] = module
    try:
        spec.loader.exec_module(module)
        yield module
    finally:
        del sys.modules["postponed_hints"]


def test_postponed_annotations(postponed):
    # Parameters see only strings; the return hint is resolved, but the class fields stay strings,
    # so a nested class is no longer recognised.
    assert described(postponed.find) == functions_text(
        "find", "No description provided", "name:any*|limit:any", "name:str*|home:any*|score:float*"
    )
    assert described(postponed.count) == functions_text(
        "count", "No description provided", "items:any*", "result:int*"
    )


# --- descriptions -----------------------------------------------------------------------------


@pytest.mark.parametrize(
    "doc, description",
    [
        pytest.param(None, "No description provided", id="none"),
        pytest.param("", "", id="empty"),
        pytest.param("  Kept as is.  ", "  Kept as is.  ", id="one-line-verbatim"),
        pytest.param("a\tb\x0bc", "a\tb\x0bc", id="no-line-break-verbatim"),
        pytest.param("  Find people.\n\n    Args:\n      name: who\n  ",
                     "Find people. Args: name: who", id="folded"),
        pytest.param("first\r\nsecond", "first second", id="crlf"),
        pytest.param("first\rsecond", "first second", id="cr"),
        pytest.param("first\r\rsecond\n\r\nthird", "first second third", id="mixed-breaks"),
        pytest.param("a  b \n c", "a  b c", id="inner-spaces-kept"),
        pytest.param("\u3000wide\u00a0\n\u2003em\u2028", "wide em", id="unicode-white-space"),
        pytest.param("\n \t\n", "", id="only-blank-lines"),
        pytest.param("[x]\n]y[", "[x] ]y[", id="brackets"),
    ],
)
def test_description(doc, description):
    def f():
        pass

    f.__doc__ = doc
    assert described(f) == functions_text("f", description, "", "")


def test_multi_line_docstring_reads_back_after_folding():
    def f(x: int) -> int:
        """Doubles.\r\n\r\n    Really.\r"""

    function = tarvik.parse(described(f))[0]["Functions"]["functions"][0]
    assert function["description"] == "Doubles. Really."


class CallableObject:
    """An object that tool accepts: it has a name, a signature and (empty) type hints."""

    __name__ = "callable_object"
    __annotations__ = {}

    def __call__(self, x: int) -> str:
        pass


class UnreadableDoc(CallableObject):
    @property
    def __doc__(self):
        raise RuntimeError("no doc")


class InterruptingDoc(CallableObject):
    @property
    def __doc__(self):
        raise KeyboardInterrupt


def test_unreadable_docstring_gives_default():
    obj = UnreadableDoc()
    assert described(obj) == functions_text(
        "callable_object", "No description provided", "x:int*", ""
    )


def test_docstring_interrupt_is_not_swallowed():
    obj = InterruptingDoc()
    with pytest.raises(KeyboardInterrupt):
        tarvik.tool(obj)
    assert not hasattr(obj, "__tarvik__")


# --- failures ---------------------------------------------------------------------------------


def returning(hint):
    def f():
        pass

    f.__annotations__ = {"return": hint}
    return f


class NotDictAnnotations:
    pass


NotDictAnnotations.__annotations__ = [("a", int)]


class NonTextKey:
    pass


NonTextKey.__annotations__ = {1: int}


class CycleA:
    pass


class CycleB:
    a: CycleA


CycleA.__annotations__ = {"b": CycleB}


class NamedNonText(CallableObject):
    __name__ = 5


class NotCallable:
    __name__ = "not_callable"


def with_doc(doc):
    def f():
        pass

    f.__doc__ = doc
    return f


def with_parameter_annotation(annotation):
    def f(x):
        pass

    f.__annotations__ = {"x": annotation}
    return f


def unresolved():
    def f() -> "Missing":  # noqa: F821
        pass

    return f


class Anonymous:
    """Described as an annotated class, but without a __name__ of its own."""

    __annotations__ = {"a": int}

    def __getattribute__(self, name):
        if name == "__name__":
            raise AttributeError(name)
        return object.__getattribute__(self, name)


@pytest.mark.parametrize(
    "make, error, message",
    [
        pytest.param(lambda: 42, AttributeError, "'int' object has no attribute '__name__'",
                     id="no-name"),
        pytest.param(NamedNonText, TypeError, "__name__ must be a str, not int",
                     id="name-not-text"),
        pytest.param(lambda: with_doc(42), TypeError, "__doc__ must be a str or None, not int",
                     id="doc-not-text"),
        pytest.param(lambda: with_parameter_annotation(NameNotText()), TypeError,
                     "annotation __name__ must be a str, not int", id="parameter-annotation-name"),
        pytest.param(unresolved, NameError, "name 'Missing' is not defined", id="unresolved-hint"),
        pytest.param(lambda: returning(NotDictAnnotations), TypeError,
                     "__annotations__ must be a dict, not list", id="result-annotations-not-dict"),
        pytest.param(lambda: returning(list[NonTextKey]), TypeError,
                     "an __annotations__ key must be a str, not int", id="result-key-not-text"),
        pytest.param(lambda: returning(list[list[NonTextKey]]), TypeError,
                     "an __annotations__ key must be a str, not int", id="field-key-not-text"),
        pytest.param(lambda: returning(NameNotText()), TypeError, "__name__ must be a str, not int",
                     id="hint-name-not-text"),
        pytest.param(lambda: returning(list[list[Anonymous()]]), AttributeError, None,
                     id="class-without-name"),
        pytest.param(lambda: returning(CycleA), RecursionError, None, id="cyclic-classes"),
    ],
)
def test_failures_leave_no_attribute(make, error, message):
    func = make()
    with pytest.raises(error) as caught:
        tarvik.tool(func)
    if message is not None:
        assert str(caught.value) == message
    assert "__tarvik__" not in getattr(func, "__dict__", {})


def test_signature_refusal_propagates_unchanged():
    obj = NotCallable()
    with pytest.raises(TypeError) as expected:
        inspect.signature(obj)
    with pytest.raises(TypeError) as caught:
        tarvik.tool(obj)
    assert str(caught.value) == str(expected.value)


def test_attribute_that_cannot_be_set():
    class Slotted:
        __slots__ = ()
        __name__ = "slotted"
        __annotations__ = {}

        def __call__(self, x: int):
            pass

    with pytest.raises(AttributeError):
        tarvik.tool(Slotted())


class FakeSignature:
    def __init__(self, entries):
        self.parameters = types.SimpleNamespace(items=lambda: entries)


@pytest.mark.parametrize(
    "entries, message",
    [
        pytest.param([("a",)], "a signature entry must be a (name, parameter) pair, not tuple",
                     id="short-tuple"),
        pytest.param([["a", None]], "a signature entry must be a (name, parameter) pair, not list",
                     id="list"),
        pytest.param([(1, None)], "a parameter name must be a str, not int", id="name-not-text"),
    ],
)
def test_malformed_signature_entries(monkeypatch, entries, message):
    def f():
        pass

    monkeypatch.setattr(inspect, "signature", lambda func: FakeSignature(entries))
    with pytest.raises(TypeError) as caught:
        tarvik.tool(f)
    assert str(caught.value) == message
    assert not hasattr(f, "__tarvik__")


def test_get_args_must_return_a_tuple(monkeypatch):
    def f() -> list[int]:
        pass

    monkeypatch.setattr(typing, "get_args", lambda hint: [int])
    with pytest.raises(TypeError) as caught:
        tarvik.tool(f)
    assert str(caught.value) == "typing.get_args() must return a tuple, not list"


def test_empty_get_args_keeps_the_hint(monkeypatch):
    def f() -> list[int]:
        pass

    monkeypatch.setattr(typing, "get_args", lambda hint: ())
    assert described(f) == functions_text("f", "No description provided", "", "result:any*")

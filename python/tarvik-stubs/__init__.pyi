# Type information for the tarvik extension module (a stub-only package, so that mypy and
# pyright pick it up for `import tarvik`).
from collections.abc import Callable
from typing import Any, TypeVar

_F = TypeVar("_F", bound=Callable[..., Any])

class InternalError(BaseException):
    """A broken invariant inside tarvik (never a fault of the input)."""

def parse(input: str) -> list[dict[str, Any]]:
    """Every message of a notation text, each as a dict with one key naming its kind."""

def serialize(input: object) -> str:
    """The notation text of one message given in its dict form."""

def to_json(input: str) -> Any:
    """A whole notation text as one document: dicts, lists, str, int, float, bool and None."""

def from_json(input: object) -> str:
    """The notation text of the messages a document (plain Python values) maps to."""

def tool(func: _F) -> _F:
    """Describes `func` in the notation and stores the text in `func.__tarvik__`."""

def serialize_result(
    func: Callable[..., Any],
    value: object,
    status: str | None = None,
    error: str | None = None,
) -> str:
    """One result message for a value returned by a function decorated with `tool`."""

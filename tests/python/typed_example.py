"""A small typed user of tarvik, checked by `mypy --strict` in scripts/test.

It passes only when mypy finds the stub package for `import tarvik`: without it the import is
untyped, and the ignore comments below would be unused, both of which --strict reports.
"""

from typing import Any

import tarvik

NOTATION = "[CALL]\n[add]\na:1\nb:2\n"


@tarvik.tool
def add(a: int, b: int = 0) -> int:
    """Adds two numbers."""
    return a + b


def call_arguments(text: str) -> list[tuple[str, str]]:
    messages: list[dict[str, Any]] = tarvik.parse(text)
    call: dict[str, Any] = messages[0]["Call"]
    return [(str(key), str(value)) for key, value in call["arguments"]]


def round_trip(text: str) -> str:
    return "".join(tarvik.serialize(message) for message in tarvik.parse(input=text))


def document_notation(text: str) -> str:
    document: Any = tarvik.to_json(text)
    return tarvik.from_json(document)


def result_of_add() -> str:
    total: int = add(1, 2)  # the decorator keeps the function's own type
    return tarvik.serialize_result(add, total, status="SUCCESS", error=None)


def refused_calls() -> None:
    tarvik.parse(b"[DATA]\n")  # type: ignore[arg-type]
    tarvik.serialize_result(add, 1, status=1)  # type: ignore[arg-type]


def is_internal_fault(error: BaseException) -> bool:
    return isinstance(error, tarvik.InternalError)


if __name__ == "__main__":
    print(call_arguments(NOTATION), round_trip(NOTATION), document_notation(NOTATION))
    print(result_of_add())

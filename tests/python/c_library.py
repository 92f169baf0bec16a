"""A ctypes wrapper of libtarvik.so, the C interface, for the Python tests.

The library is the file named by the TARVIK_LIBRARY environment variable (scripts/test sets
it to build/test/libtarvik.so). Each converting function takes bytes, or None for a null
pointer, and returns the result's bytes, or None for a null result; the result string goes
back to tarvik_free_string before the function returns. ctypes releases the interpreter lock
around each call, so threads really do run the library at once.
"""

from __future__ import annotations

import ctypes
import os
from collections.abc import Callable

LIBRARY_VARIABLE = "TARVIK_LIBRARY"

CONVERTING_FUNCTIONS = ("tarvik_parse", "tarvik_serialize", "tarvik_to_json", "tarvik_from_json")


class CLibrary:
    """The five exports of one loaded libtarvik.so."""

    def __init__(self, path: str) -> None:
        self.path = path
        self._library = ctypes.CDLL(path)
        for name in CONVERTING_FUNCTIONS:
            function = getattr(self._library, name)
            function.argtypes = [ctypes.c_char_p]
            # A void pointer, not c_char_p, so that the pointer itself can be freed.
            function.restype = ctypes.c_void_p
        self._free = self._library.tarvik_free_string
        self._free.argtypes = [ctypes.c_void_p]
        self._free.restype = None

    def call(self, name: str, argument: bytes | None) -> bytes | None:
        """Calls one converting export and hands its result back to the library."""
        result = getattr(self._library, name)(argument)
        if result is None:
            return None
        try:
            return ctypes.string_at(result)
        finally:
            self._free(result)

    def free_string(self, pointer: int | None) -> None:
        self._free(pointer)

    def parse(self, text: bytes | None) -> bytes | None:
        return self.call("tarvik_parse", text)

    def serialize(self, message_json: bytes | None) -> bytes | None:
        return self.call("tarvik_serialize", message_json)

    def to_json(self, text: bytes | None) -> bytes | None:
        return self.call("tarvik_to_json", text)

    def from_json(self, document_json: bytes | None) -> bytes | None:
        return self.call("tarvik_from_json", document_json)

    def converters(self) -> dict[str, Callable[[bytes | None], bytes | None]]:
        """The four converting exports by their short names."""
        return {
            "parse": self.parse,
            "serialize": self.serialize,
            "to_json": self.to_json,
            "from_json": self.from_json,
        }


def library_path() -> str | None:
    """The library file named by TARVIK_LIBRARY, or None when the variable is unset."""
    return os.environ.get(LIBRARY_VARIABLE) or None


def load() -> CLibrary:
    """Loads the library that TARVIK_LIBRARY names; a missing file is an error, not a skip."""
    path = library_path()
    if path is None:
        raise RuntimeError(f"{LIBRARY_VARIABLE} is not set")
    return CLibrary(path)

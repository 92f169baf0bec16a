"""Shared set-up for the Python tests.

The tests import the `tarvik` installed into the environment (scripts/test runs `pip install .`
first). Setting TARVIK_MODULE_DIR to a CMake build directory that holds tarvik.abi3.so tests that
build instead, for example one made with -DTARVIK_SANITIZE=ON.
"""

import os
import sys

_module_dir = os.environ.get("TARVIK_MODULE_DIR")
if _module_dir:
    sys.path.insert(0, _module_dir)

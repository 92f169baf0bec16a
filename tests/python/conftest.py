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
    import tarvik

    # A module installed elsewhere would pass the tests in place of the build asked for.
    if os.path.dirname(os.path.abspath(tarvik.__file__)) != os.path.abspath(_module_dir):
        raise ImportError(f"tarvik came from {tarvik.__file__}, not from {_module_dir}")

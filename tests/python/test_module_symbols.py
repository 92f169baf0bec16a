"""The installed module exposes exactly one dynamic symbol: its init function."""

import shutil
import subprocess

import pytest

import tarvik


@pytest.mark.skipif(shutil.which("nm") is None, reason="nm (binutils) is not installed")
def test_module_exports_only_its_init_function() -> None:
    listing = subprocess.run(
        ["nm", "-D", "--defined-only", tarvik.__file__], check=True, capture_output=True, text=True
    ).stdout
    names = {line.split()[-1] for line in listing.splitlines() if line.strip()}
    assert names == {"PyInit_tarvik"}

"""Shared fixtures: the C++ results that the build writes (STROKESEG_REFERENCE)
and the environment in which a fresh interpreter imports the package."""

import json
import os
import subprocess
import sys
from pathlib import Path

import numpy as np
import pytest


def as_series(bits):
    """A float32 array from the 32-bit patterns of the reference file."""
    return np.array(bits, np.uint32).view(np.float32)


def same_bits(actual, expected_bits):
    return actual.dtype == np.float32 and np.array_equal(
        actual.view(np.uint32), np.array(expected_bits, np.uint32)
    )


def _load_reference():
    path = os.environ.get("STROKESEG_REFERENCE")
    if not path:
        raise RuntimeError("STROKESEG_REFERENCE must name the reference.json that the build writes; "
                           "run these tests through ctest")
    with open(path) as reference_file:
        return json.load(reference_file)


REFERENCE = _load_reference()


@pytest.fixture
def run_python():
    """Runs code in a fresh interpreter with the package importable; returns
    the completed process. env entries replace the current environment's, and
    an entry of None removes the variable."""
    package_root = str(Path(__import__("strokeseg").__file__).resolve().parent.parent)

    def run(code, env=None, cwd=None):
        environment = dict(os.environ, PYTHONPATH=package_root, PYTHONDONTWRITEBYTECODE="1")
        for name, value in (env or {}).items():
            if value is None:
                environment.pop(name, None)
            else:
                environment[name] = value
        return subprocess.run([sys.executable, "-c", code], env=environment, cwd=cwd,
                              capture_output=True, text=True, timeout=120)

    return run

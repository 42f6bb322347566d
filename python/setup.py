"""Builds the strokeseg wheel with the shared library inside the package.

The library is taken from the path in STROKESEG_LIBRARY, or else from
strokeseg/ itself where a copy has been put; the build stops with a message
when there is neither. The wheel is then specific to the platform of that
library.
"""

import os
import shutil
from pathlib import Path

from setuptools import Distribution, setup
from setuptools.command.build_py import build_py

import importlib.util

_spec = importlib.util.spec_from_file_location(
    "_library", Path(__file__).resolve().parent / "strokeseg" / "_library.py"
)
_library = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(_library)
LIBRARY_NAME = _library.library_file_name()


class BuildWithLibrary(build_py):
    def run(self):
        super().run()
        target = Path(self.build_lib) / "strokeseg" / LIBRARY_NAME
        given = os.environ.get("STROKESEG_LIBRARY")
        if given:
            if not Path(given).is_file():
                raise SystemExit(f"STROKESEG_LIBRARY={given}: no such file")
            shutil.copyfile(given, target)
        elif not target.is_file():
            raise SystemExit(
                f"no {LIBRARY_NAME} to put into the package: set STROKESEG_LIBRARY to the "
                f"built library (for instance build/src/{LIBRARY_NAME}) or copy it into strokeseg/"
            )


class BinaryDistribution(Distribution):
    """The wheel holds a compiled library, so it is not a pure-Python one."""

    def has_ext_modules(self):
        return True


setup(cmdclass={"build_py": BuildWithLibrary}, distclass=BinaryDistribution)

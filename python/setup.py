"""Builds the strokeseg wheel with the shared libraries inside the package.

The plug-in library is taken from the path in STROKESEG_LIBRARY, the analysis
library from STROKESEG_ANALYSIS_LIBRARY (or from next to the plug-in
library), or else each from strokeseg/ itself where a copy has been put; the
build stops with a message when there is neither. The wheel is then specific
to the platform of those libraries. The compiled extension comes along from
the path in STROKESEG_EXTENSION when that names one (it is built for one
Python); without it the package runs on ctypes alone.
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
ANALYSIS_NAME = _library.library_file_name("strokeseg_analysis")


def _copy_library(target: Path, variable: str, given: str, name: str) -> None:
    if given:
        if not Path(given).is_file():
            raise SystemExit(f"{variable}={given}: no such file")
        shutil.copyfile(given, target)
    elif not target.is_file():
        raise SystemExit(
            f"no {name} to put into the package: set {variable} to the built library "
            f"or copy it into strokeseg/"
        )


class BuildWithLibrary(build_py):
    def run(self):
        # A library left in the build folder by an earlier build is no
        # library of this one: only the one given or put into strokeseg/ is.
        package = Path(self.build_lib) / "strokeseg"
        for name in (LIBRARY_NAME, ANALYSIS_NAME):
            (package / name).unlink(missing_ok=True)
        for stale in package.glob("_extension*"):
            stale.unlink()
        super().run()
        plugin = os.environ.get("STROKESEG_LIBRARY", "")
        _copy_library(package / LIBRARY_NAME, "STROKESEG_LIBRARY", plugin, LIBRARY_NAME)
        analysis = os.environ.get("STROKESEG_ANALYSIS_LIBRARY", "")
        if not analysis and plugin and (Path(plugin).parent / ANALYSIS_NAME).is_file():
            analysis = str(Path(plugin).parent / ANALYSIS_NAME)
        _copy_library(package / ANALYSIS_NAME, "STROKESEG_ANALYSIS_LIBRARY", analysis, ANALYSIS_NAME)
        extension = os.environ.get("STROKESEG_EXTENSION", "")
        if extension and extension != "off":
            _copy_library(package / Path(extension).name, "STROKESEG_EXTENSION", extension,
                          "compiled extension")


class BinaryDistribution(Distribution):
    """The wheel holds a compiled library, so it is not a pure-Python one."""

    def has_ext_modules(self):
        return True


setup(cmdclass={"build_py": BuildWithLibrary}, distclass=BinaryDistribution)

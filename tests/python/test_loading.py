"""Finding and checking the library when the package is imported."""

import re
import shutil
from pathlib import Path

import numpy as np
import pytest

import strokeseg

PACKAGE = Path(strokeseg.__file__).resolve().parent


def _copy_package(into, with_library):
    target = into / "strokeseg"
    shutil.copytree(PACKAGE, target, ignore=shutil.ignore_patterns("__pycache__", "*.so"))
    if with_library:
        shutil.copyfile(strokeseg.library_path(), target / "libstrokeseg.so")
    return into


@pytest.mark.parametrize(
    "setting, expected",
    [
        pytest.param(lambda tmp: str(tmp / "missing" / "libstrokeseg.so"), "no such file", id="missing"),
        pytest.param(lambda tmp: (tmp / "text.so").write_text("not a library") and str(tmp / "text.so"),
                     "text.so", id="not a library"),
        pytest.param(lambda tmp: np.core._multiarray_umath.__file__, "no export RegisterTdxFunc",
                     id="another library"),
    ],
)
def test_wrong_library_setting_is_an_import_error(run_python, tmp_path, setting, expected):
    path = setting(tmp_path)
    done = run_python("import strokeseg", env={"STROKESEG_LIBRARY": path})
    assert done.returncode != 0
    assert "ImportError" in done.stderr and path in done.stderr and expected in done.stderr


def test_library_next_to_the_package_is_found(run_python, tmp_path):
    root = _copy_package(tmp_path, with_library=True)
    done = run_python("import strokeseg; print(strokeseg.library_path())",
                      env={"STROKESEG_LIBRARY": None, "PYTHONPATH": str(root)})
    assert done.returncode == 0, done.stderr
    assert done.stdout.strip() == str(root / "strokeseg" / "libstrokeseg.so")


def test_package_without_library_names_the_path_tried(run_python, tmp_path):
    root = _copy_package(tmp_path, with_library=False)
    done = run_python("import strokeseg", env={"STROKESEG_LIBRARY": None, "PYTHONPATH": str(root)})
    assert "ImportError" in done.stderr
    assert str(root / "strokeseg" / "libstrokeseg.so") in done.stderr
    assert "STROKESEG_LIBRARY" in done.stderr


@pytest.mark.parametrize(
    "setting, expected",
    [
        pytest.param(lambda tmp: str(tmp / "libstrokeseg_analysis.so"), "no such file", id="missing"),
        pytest.param(lambda tmp: strokeseg.library_path(), "no export strokeseg_analyze",
                     id="the plug-in library"),
    ],
)
def test_wrong_analysis_library_setting_is_an_import_error(run_python, tmp_path, setting, expected):
    path = setting(tmp_path)
    done = run_python("import strokeseg", env={"STROKESEG_ANALYSIS_LIBRARY": path})
    assert done.returncode != 0
    assert "ImportError" in done.stderr and path in done.stderr and expected in done.stderr
    assert "STROKESEG_ANALYSIS_LIBRARY" in done.stderr


def test_function_numbers_and_table_bound_agree_with_the_c_header():
    from strokeseg import _library

    header = (Path(__file__).resolve().parents[2] / "include" / "strokeseg" / "strokeseg.h").read_text()
    defined = dict(re.findall(r"^#define (STROKESEG_\w+) (\d+)$", header, re.MULTILINE))
    numbers = {name[len("STROKESEG_"):]: int(value)
               for name, value in defined.items() if name.startswith("STROKESEG_CALC_")}
    assert numbers
    for name, number in numbers.items():
        assert getattr(_library, name) == number, name
    assert int(defined["STROKESEG_MAX_TABLE_ENTRIES"]) == _library._MAX_ENTRIES

#!/usr/bin/env bash
# Installs the Python package with pip, without network, into a fresh venv
# that sees the system's packages, with the given library built into it;
# then checks the installed package like the one installed by cmake. With
# EXTENSION, the compiled extension is built into it as well.
#
#   pip_install.sh PYTHON_SOURCE_DIR LIBRARY REFERENCE.json PYTHON ANALYSIS_LIBRARY [EXTENSION]
set -euo pipefail
source=$1 library=$2 reference=$3 python=$4 analysis=$5 extension=${6:-}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# pip builds in the directory it is given; a copy keeps the source tree clean.
cp -r "$source" "$work/source"
"$python" -m venv --system-site-packages "$work/venv"
STROKESEG_LIBRARY=$library STROKESEG_ANALYSIS_LIBRARY=$analysis STROKESEG_EXTENSION=$extension \
  PIP_DISABLE_PIP_VERSION_CHECK=1 "$work/venv/bin/python" -m pip install --quiet --no-build-isolation --no-index "$work/source"
# A second install without the library given must not take the copy that
# the first one left in the source's build folder.
if env -u STROKESEG_LIBRARY -u STROKESEG_ANALYSIS_LIBRARY -u STROKESEG_EXTENSION PIP_DISABLE_PIP_VERSION_CHECK=1 \
  "$work/venv/bin/python" -m pip install --quiet --no-build-isolation --no-index "$work/source" \
  >"$work/second.log" 2>&1; then
  echo "a second pip install without STROKESEG_LIBRARY reused an earlier build's library"; exit 1
fi
grep -q "set STROKESEG_LIBRARY to the built library" "$work/second.log" || { cat "$work/second.log"; exit 1; }
rm -rf "$work/source"
cd "$work"
env -u STROKESEG_LIBRARY -u STROKESEG_ANALYSIS_LIBRARY -u STROKESEG_EXTENSION PYTHONDONTWRITEBYTECODE=1 \
  "$work/venv/bin/python" "$here/check_installed_python.py" "$reference" "$work/venv" \
  ${extension:+extension}
echo "ok: pip-installed"

#!/usr/bin/env bash
# Builds the 32-bit Windows DLL and packs the release zip
# build-win32/strokeseg-<version>-win32.zip (strokeseg.dll, INSTALL.txt,
# LICENSE). scripts/test.sh runs the tests of this same build.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset win32 >/dev/null
cmake --build --preset win32 --target package -j "$(nproc)"

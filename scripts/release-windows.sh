#!/usr/bin/env bash
# Builds the Windows plug-ins and tool for both widths (presets win32 and
# win64) and packs the release zip
# build-release/strokeseg-<version>-windows.zip: x86/ for the 32-bit
# terminal, x64/ for the 64-bit one, each with the plug-ins and strokeseg.exe,
# and INSTALL.txt, LICENSE and THIRD-PARTY-NOTICES.txt beside them. A file of
# the wrong machine in a folder stops it. scripts/test.sh runs the tests of
# these same builds.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
for preset in win32 win64; do
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$(nproc)"
done
mkdir -p build-release
cmake -DX86_BUILD=build-win32 -DX64_BUILD=build-win64 -DOUT=build-release \
  -P packaging/windows/release_zip.cmake

#!/usr/bin/env bash
# Builds strokeseg and runs every test: installs missing Debian packages
# first, then runs each build's suite.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

jobs=$(nproc)

echo "== native build and tests"
cmake --preset default
cmake --build --preset default -j "$jobs"
ctest --preset default -j "$jobs"

# After the native stage: the Windows tests compare against its outputs.
echo "== win32 build and tests under Wine"
cmake --preset win32
cmake --build --preset win32 -j "$jobs"
ctest --preset win32 -j "$jobs"

echo "== AddressSanitizer and UBSan build and tests"
cmake --preset asan
cmake --build --preset asan -j "$jobs"
ctest --preset asan -j "$jobs"

echo "== ThreadSanitizer build and tests"
cmake --preset tsan
cmake --build --preset tsan -j "$jobs"
# Without address randomisation: ThreadSanitizer needs its fixed memory
# layout, which kernels with wider mmap randomisation break.
setarch "$(uname -m)" -R ctest --preset tsan -j "$jobs"

echo "== fuzz targets, ${FUZZ_SECONDS:-60} s each"
scripts/fuzz.sh

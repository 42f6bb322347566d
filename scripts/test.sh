#!/usr/bin/env bash
# Builds strokeseg and runs every test: installs missing Debian packages,
# checks the formatting, then runs each build's suite.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh --for test

jobs=$(nproc)

# Every tracked C and C++ file exactly as clang-format writes it
# (.clang-format).
echo "== formatting ($(clang-format --version))"
if ! git ls-files -z -- '*.c' '*.cpp' '*.h' | xargs -0 clang-format --dry-run --Werror; then
  echo "unformatted files: run clang-format -i on them" >&2
  exit 1
fi

# Configures, builds and tests one preset, with every warning an error;
# further arguments run ctest through a wrapper.
build_and_test() {
  local preset=$1
  shift
  cmake --preset "$preset" -DSTROKESEG_WERROR=ON
  cmake --build --preset "$preset" -j "$jobs"
  "$@" ctest --preset "$preset" -j "$jobs"
}

echo "== native build and tests"
build_and_test default

# The same build by clang, whose warnings differ from gcc's
# (-Wsign-conversion comes with -Wconversion), and its tests.
echo "== clang build and tests"
build_and_test clang

# After the native stage: the Windows tests compare against its outputs.
echo "== win32 build and tests under Wine"
build_and_test win32

echo "== win64 build and tests under 64-bit Wine"
build_and_test win64

echo "== AddressSanitizer and UBSan build and tests"
build_and_test asan

# Without address randomisation: ThreadSanitizer needs its fixed memory
# layout, which kernels with wider mmap randomisation break.
echo "== ThreadSanitizer build and tests"
build_and_test tsan setarch "$(uname -m)" -R

echo "== fuzz targets, ${FUZZ_SECONDS:-60} s each"
scripts/fuzz.sh

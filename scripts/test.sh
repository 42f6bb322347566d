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

#!/usr/bin/env bash
# Builds strokeseg and runs both functions on a bundled price history.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset default >/dev/null
cmake --build --preset default -j "$(nproc)"
build/host/tdxhost build/src/libstrokeseg.so data/goog_daily_2004-08-19_2008-10-14.csv

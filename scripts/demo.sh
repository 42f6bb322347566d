#!/usr/bin/env bash
# Builds the libraries and the tool (the demo preset, no tests: only the
# packages that needs are installed), then analyses a bundled price history with the
# command-line tool: the result CSV and the chart are written to out/.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh --for demo
cmake --preset demo >/dev/null
cmake --build build-demo -j "$(nproc)"
mkdir -p out
build-demo/cli/strokeseg analyze data/goog_daily_2004-08-19_2008-10-14.csv \
  -o out/goog_daily.csv --chart out/goog_daily.html
echo "wrote out/goog_daily.csv  (date, prices, stroke and segment of every bar)"
echo "wrote out/goog_daily.html (the chart; open it in a browser)"
echo
build-demo/cli/strokeseg scan data

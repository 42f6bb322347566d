#!/usr/bin/env bash
# Builds strokeseg, then analyses a bundled price history with the
# command-line tool: the result CSV and the chart are written to out/.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset default >/dev/null
cmake --build --preset default -j "$(nproc)"
mkdir -p out
build/cli/strokeseg analyze data/goog_daily_2004-08-19_2008-10-14.csv \
  -o out/goog_daily.csv --chart out/goog_daily.html
echo "wrote out/goog_daily.csv  (date, prices, stroke and segment of every bar)"
echo "wrote out/goog_daily.html (the chart; open it in a browser)"
echo
build/cli/strokeseg scan data

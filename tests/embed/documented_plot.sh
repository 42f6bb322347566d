#!/usr/bin/env bash
# Runs the plotting command of docs/python.md as it is written there, with
# nothing of the test's environment but the build folder in place of
# $PWD/build/ and the picture written to OUTPUT.
#   documented_plot.sh SOURCE_DIR BUILD_DIR OUTPUT
set -euo pipefail
source_dir=$1 build_dir=$2 output=$3
command=$(awk '/^```sh$/ { block = ""; inside = 1; next }
               /^```$/ { if (inside && block ~ /examples\/plot_strokes.py/) print block; inside = 0; next }
               inside { block = block $0 "\n" }' "$source_dir/docs/python.md")
if [ -z "$command" ]; then
  echo "docs/python.md shows no command that runs examples/plot_strokes.py" >&2
  exit 1
fi
command=${command//\$PWD\/build\//$build_dir/}
command=${command//-o plot.png/-o $output}
echo "$command"
cd "$source_dir"
env -u STROKESEG_LIBRARY -u STROKESEG_ANALYSIS_LIBRARY -u PYTHONPATH MPLBACKEND=Agg \
  PYTHONDONTWRITEBYTECODE=1 bash -c "$command"
test -s "$output"

#!/usr/bin/env bash
# Installs a build tree into a temporary prefix, builds the consumer project
# against it twice (find_package, pkg-config) and once with the source tree
# included (add_subdirectory), runs its C and C++ programs on
# every sample price file and checks their output against the C++ results.
# Then imports the installed Python package, which must find its own copy of
# the library, and checks it the same way.
#
# With EXTENSION (the build's compiled extension) the installed package must
# load the copy of it installed with it too.
#
#   install_and_consume.sh BUILD_DIR CONSUMER_DIR REFERENCE.json DATA_DIR PYTHON GENERATOR SOURCE_DIR [EXTENSION]
set -euo pipefail
build=$1 consumer=$2 reference=$3 data=$4 python=$5 generator=$6 source=$7 extension=${8:-}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
pcdir=$(dirname "$(find "$prefix" -name strokeseg.pc)")

check() {  # check PROGRAM-OUTPUT-NAME COMMAND...
  local name=$1; shift
  for csv in "$data"/*.csv; do
    "$@" "$csv" >"$work/$name.txt"
    "$python" "$here/compare_output.py" "$reference" "$(basename "$csv")" "$work/$name.txt"
  done
  echo "ok: $name"
}

for from in find_package pkg-config subdirectory; do
  out=$work/consumer-$from
  PKG_CONFIG_PATH=$pcdir cmake -S "$consumer" -B "$out" -G "$generator" \
    -DSTROKESEG_FROM=$from -DCMAKE_PREFIX_PATH="$prefix" -DSTROKESEG_SOURCE_DIR="$source" \
    >"$work/configure-$from.log" || { cat "$work/configure-$from.log"; exit 1; }
  cmake --build "$out" --parallel 2 --target consumer_c consumer_cpp consumer_analysis \
    >"$work/build-$from.log" || { cat "$work/build-$from.log"; exit 1; }
  check "consumer_c-$from" "$out/consumer_c"
  check "consumer_cpp-$from" "$out/consumer_cpp"
  check "consumer_analysis-$from" "$out/consumer_analysis"
done
# Included in the consumer, strokeseg brings neither tests nor install rules.
included=$work/consumer-subdirectory
ctest --test-dir "$included" -N | grep -q "^Total Tests: 0$" ||
  { echo "strokeseg included in another project has tests:"; ctest --test-dir "$included" -N; exit 1; }
cmake --install "$included" --prefix "$work/included-prefix" >/dev/null
if [ -n "$(find "$work/included-prefix" -type f 2>/dev/null)" ]; then
  echo "strokeseg included in another project installs:"; find "$work/included-prefix" -type f; exit 1
fi
echo "ok: included as a subdirectory, without tests and install rules"

site=$(dirname "$(find "$prefix" -path '*/strokeseg/__init__.py')")/..
env -u STROKESEG_LIBRARY -u STROKESEG_ANALYSIS_LIBRARY -u STROKESEG_EXTENSION PYTHONPATH="$site" \
  PYTHONDONTWRITEBYTECODE=1 "$python" "$here/check_installed_python.py" "$reference" "$prefix" \
  ${extension:+extension}
echo "ok: python-installed"

# The installed strokeseg finds the installed library and gives the build
# tree's result; a copy with no library beside it or in ../lib says where it
# looked and how to point it at one.
sample=$(ls "$data"/*.csv | head -1)
"$build/cli/strokeseg" analyze "$sample" -o "$work/tool-built.csv"
"$prefix/bin/strokeseg" analyze "$sample" -o "$work/tool-installed.csv"
cmp "$work/tool-built.csv" "$work/tool-installed.csv"
mkdir "$work/alone"
cp "$prefix/bin/strokeseg" "$work/alone/"
if "$work/alone/strokeseg" analyze "$sample" 2>"$work/alone.err" >/dev/null; then
  echo "a strokeseg without its library ran"; exit 1
fi
grep -q "beside itself and in ../.*; give its place with --library" "$work/alone.err" ||
  { cat "$work/alone.err"; exit 1; }
echo "ok: installed tool"

#!/usr/bin/env bash
# Builds the fuzz targets (preset fuzz) and runs each for FUZZ_SECONDS
# (default 60), FUZZ_JOBS (default: the number of cores) targets at a time,
# starting from its committed corpus in fuzz/corpus/<target>. Inputs that add
# coverage collect in build-fuzz/corpus/<target>; an input that breaks a
# property or trips a sanitizer is saved in build-fuzz/findings/<target>/ and
# fails the run. Prints the runs and the coverage of each target.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${FUZZ_SECONDS:-60}
jobs=${FUZZ_JOBS:-$(nproc)}

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$(nproc)"

run_target() {
  local binary=$1 name
  name=$(basename "$binary" _fuzzer)
  local work=build-fuzz/corpus/$name findings=build-fuzz/findings/$name
  mkdir -p "$work" "$findings"
  if "$binary" -max_total_time="$seconds" -max_len=16384 -timeout=10 -rss_limit_mb=2048 \
      -artifact_prefix="$findings/" "$work" "fuzz/corpus/$name" >"build-fuzz/$name.log" 2>&1; then
    # The last status line: "#runs DONE cov: edges ft: features corp: ..."
    grep -E '^#[0-9]+' "build-fuzz/$name.log" | tail -n 1 |
      awk -v t="$name" '{printf "%-16s %10s runs  cov %s  ft %s\n", t, substr($1, 2), $4, $6}'
  else
    echo "$name: FINDING, see build-fuzz/$name.log and $findings/"
    grep -m 3 -E 'property broken|ERROR: |runtime error' "build-fuzz/$name.log" || true
    return 1
  fi
}

failed=0
running=0
for binary in build-fuzz/fuzz/*_fuzzer; do
  if [ "$running" -ge "$jobs" ]; then
    wait -n || failed=1
    running=$((running - 1))
  fi
  run_target "$binary" &
  running=$((running + 1))
done
while [ "$running" -gt 0 ]; do
  wait -n || failed=1
  running=$((running - 1))
done
exit "$failed"

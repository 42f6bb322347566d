#!/bin/sh
# Sets up the tests' Wine prefix ($WINEPREFIX) with one server for the whole
# run: start_wine.sh WINESERVER WINE.
#
# Wine starts its server to end with its last client (Debian's wineserver
# runs with -p0), so a test whose program starts just as another's ends can
# find it going: "a wine server seems to be running, but I cannot connect to
# it". This server stays until a minute after the last client.
set -eu
wineserver=$1
wine=$2
log="$WINEPREFIX.log"

start() {
  mkdir -p "$WINEPREFIX"
  # A server of an earlier run may be one that ends with its last client.
  "$wineserver" -k 2>/dev/null || true
  "$wineserver" -w
  # The server, and wineboot with the prefix's own processes that it starts
  # (they live as long as the server), write apart from the test's output:
  # ctest reads that output until every process holding it has closed it.
  if ! "$wineserver" -p60 </dev/null >/dev/null 2>&1; then
    echo "no Wine server could be started for the prefix $WINEPREFIX" >&2
    exit 1
  fi
  "$wine" wineboot --init </dev/null >"$log" 2>&1
}

# Wine finds a prefix's server by the folder's inode: a fresh prefix whose
# folder takes the inode of a removed one can meet that one's server still
# running, and its programs then find no system DLLs ("could not load
# kernel32.dll"). A second prefix from scratch gets another inode.
if ! start; then
  cat "$log" >&2
  echo "wineboot could not set up the prefix $WINEPREFIX; setting it up again from scratch" >&2
  "$wineserver" -k 2>/dev/null || true
  rm -rf "$WINEPREFIX"
  if ! start; then
    cat "$log" >&2
    echo "wineboot could not set up the prefix $WINEPREFIX" >&2
    exit 1
  fi
fi

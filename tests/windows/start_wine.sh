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
mkdir -p "$WINEPREFIX"
# A server of an earlier run may be one that ends with its last client.
"$wineserver" -k 2>/dev/null || true
"$wineserver" -w
# Apart from the test's output, which ctest reads to its end: so are the
# prefix's own processes that wineboot starts, as they live with the server.
"$wineserver" -p60 </dev/null >/dev/null 2>&1
log="$WINEPREFIX.log"
if ! "$wine" wineboot --init </dev/null >"$log" 2>&1; then
  cat "$log" >&2
  echo "wineboot could not set up the prefix $WINEPREFIX" >&2
  exit 1
fi

#!/usr/bin/env bash
# Names each test that failed in a build folder's last ctest run, with the
# last lines of what it printed, so that a failure of an earlier run (the
# sanitizers') is still readable where the output ends.
# Usage: scripts/ctest-failures.sh <build folder> [lines per test, default 60]
set -euo pipefail
log="$1/Testing/Temporary/LastTest.log"
lines="${2:-60}"
[ -r "$log" ] || { echo "no test log in $1"; exit 0; }
awk -v keep="$lines" '
  /^"[^"]*" start time:/ { name = $0; sub(/^"/, "", name); sub(/" start time:.*/, "", name); n = 0; inout = 0; next }
  /^Output:$/ { inout = 1; getline; next }
  /^<end of output>$/ { inout = 0; next }
  inout { out[n++] = $0; next }
  /^Test Failed\.$/ || /^Test time out\.$/ || /^Test Not Run\./ {
    print "---- failed: " name
    first = n > keep ? n - keep : 0
    for (i = first; i < n; i++) print out[i]
  }
' "$log"

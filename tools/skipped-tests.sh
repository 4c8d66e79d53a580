#!/usr/bin/env bash
# Lists the tests that the last ctest run in a build directory skipped, each
# with the reason it gave, which CTest's own summary leaves out ("Not Run").
# Usage: tools/skipped-tests.sh BUILD_DIR
# Reads BUILD_DIR/Testing/Temporary/LastTest.log, where CTest keeps every
# test's output: GoogleTest prints a skip as "<file>:<line>: Skipped", the
# reason's lines, then "[  SKIPPED ] <test>". Prints nothing when no test
# was skipped.
set -euo pipefail
log="${1:?usage: $0 BUILD_DIR}/Testing/Temporary/LastTest.log"
[[ -f "$log" ]] || exit 0
awk '
  /^[0-9]+\/[0-9]+ Test: / { name = $3; reason = ""; in_reason = 0; next }
  /^<end of output>$/ { in_reason = 0; next }
  /^\[  SKIPPED \]/ { in_reason = 0; next }
  in_reason { reason = reason (reason == "" ? "" : " ") $0; next }
  /: Skipped$/ { in_reason = 1; reason = ""; next }
  /^Skip regular expression found in output/ {
    lines[++n] = "  " name ": " (reason == "" ? "(no reason given)" : reason)
  }
  END {
    if (n == 0) exit
    print ""
    print "Skipped tests and the reasons they gave:"
    for (i = 1; i <= n; ++i) print lines[i]
  }
' "$log"

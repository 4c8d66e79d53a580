#!/usr/bin/env bash
# Builds ZARK and its whole test suite with AddressSanitizer and
# UndefinedBehaviorSanitizer (the "sanitize" preset) and runs the suite.
# Fails on a failing test and on any sanitizer report, also one from a zark
# process that a test started and whose exit status the test expected anyway:
# every report is written to a log file, and the logs must stay empty.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh </dev/null

cmake --preset sanitize
cmake --build --preset sanitize -j2

logs="$PWD/build/sanitize/sanitizer-logs"
rm -rf "$logs"
mkdir -p "$logs"
export ASAN_OPTIONS="detect_leaks=1:check_initialization_order=1:strict_init_order=1:log_path=$logs/asan"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:log_path=$logs/ubsan"
export LSAN_OPTIONS="log_path=$logs/lsan"

status=0
ctest --preset sanitize -j2 </dev/null || status=$?
bash tools/skipped-tests.sh build/sanitize

if compgen -G "$logs/*" >/dev/null; then
  echo "== sanitizer reports:"
  for f in "$logs"/*; do
    echo "---- $f"
    cat "$f"
  done
  status=1
fi
exit $status

#!/usr/bin/env bash
# Builds ZARK and runs the whole test suite (unit and end-to-end tests), then
# lists the tests that skipped themselves, with their reasons.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
cmake --preset release
cmake --build --preset release -j2
status=0
ctest --preset release -j2 || status=$?
bash tools/skipped-tests.sh build/release
exit "$status"

#!/usr/bin/env bash
# Kills runs of a large model at random moments, many times over, and checks
# after every kill that COMKOR.DAT and each case file hold their old or their
# whole new content: the end-to-end test Fault.KilledRunsLeaveWholeFiles at a
# larger scale than the suite runs it.
#
# Usage: tools/kill-soak.sh [rounds] [free nodes] [seed]   (defaults 200, 400000, random)
# ZARK_BUILD_DIR: the build directory (default build/release, configured
# optimised when missing).
set -euo pipefail
cd "$(dirname "$0")/.."
build="${ZARK_BUILD_DIR:-build/release}"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j2 --target zark e2e_tests
seed="${3:-$RANDOM}"
echo "seed $seed"
ZARK_KILL_ROUNDS="${1:-200}" ZARK_KILL_NODES="${2:-400000}" ZARK_KILL_SEED="$seed" \
  "$build/tests/e2e_tests" --gtest_filter='Fault.KilledRunsLeaveWholeFiles' </dev/null

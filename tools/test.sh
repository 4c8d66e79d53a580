#!/usr/bin/env bash
# Builds ZARK and runs the whole test suite (unit and end-to-end tests).
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
cmake --preset release
cmake --build --preset release -j2
ctest --preset release -j2

#!/usr/bin/env bash
# Builds the libFuzzer targets (the "fuzz" preset: clang, AddressSanitizer,
# UndefinedBehaviorSanitizer, libstdc++ assertions), replays the seeds and the
# kept regression inputs once, then fuzzes every target briefly from its seeds.
# Fails on any crash, leak, hang (an input running 10 s), memory blow-up,
# sanitizer report or failed check of a target. The inputs that failed are
# kept in build/fuzz/artifacts/; libFuzzer also prints small ones in Base64.
# Once the fault is fixed, such an input goes to fuzz/regressions/<target>/,
# which the replay below runs every time.
#
# ZARK_FUZZ_SECONDS: fuzzing time per target (default 12).
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh clang libclang-rt-dev </dev/null

cmake --preset fuzz
cmake --build --preset fuzz -j2

# The targets write their files in a private directory under TMPDIR: a memory
# file system when there is one.
if [ -d /dev/shm ] && [ -w /dev/shm ]; then export TMPDIR=/dev/shm; fi
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

echo "== replay of the seeds and regressions"
ctest --preset fuzz </dev/null

seconds="${ZARK_FUZZ_SECONDS:-12}"
artifacts="$PWD/build/fuzz/artifacts"
work="$(mktemp -d "${TMPDIR:-/tmp}/zark-fuzz.XXXXXX")"
trap 'rm -rf "$work"' EXIT
mkdir -p "$artifacts"

status=0
for t in format listdir unformatted comkor loadfile; do
  mkdir -p "$work/$t"
  rc=0
  # New inputs go to the scratch corpus (first directory); the seeds stay as they are.
  # Every path is absolute: a target makes its private directory current at its
  # first input, before libFuzzer has read the seeds.
  # Standard output carries the program's console messages: not wanted here.
  timeout $((seconds + 120)) "build/fuzz/fuzz/fuzz_$t" \
    -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$artifacts/$t-" "$work/$t" "$PWD/fuzz/corpus/$t" \
    </dev/null >/dev/null 2>"$work/$t.log" || rc=$?
  runs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/$t.log")"
  if [ "$rc" -ne 0 ]; then
    echo "fuzz_$t: FAILED (exit status $rc) after ${runs:-?} runs"
    grep -v -E '^#[0-9]+|^INFO:' "$work/$t.log" | tail -80
    status=1
  else
    echo "fuzz_$t: ${runs:-?} runs in ${seconds} s, no fault"
  fi
done
exit $status

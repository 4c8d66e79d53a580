#!/usr/bin/env bash
# Runs zark on the example truss without touching examples/truss/:
#   1. copies the model's input files to build/example-run/truss/;
#   2. writes build/example-run/work_dir.dat naming that copy;
#   3. runs zark from build/example-run/ with truss.inc as its argument and
#      standard input from /dev/null (no dialogue, no key to wait for);
#   4. tells where the outputs went.
# Each run starts from a fresh copy. The program is the one named by
# $ZARK_BINARY, or else build/release/src/zark, built here first (with what it
# needs installed when missing).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
if [[ -z "${ZARK_BINARY:-}" ]]; then
  bash "$root/tools/install-deps.sh"
  (cd "$root" && cmake --preset release >/dev/null && cmake --build --preset release -j2 --target zark)
fi
zark="${ZARK_BINARY:-$root/build/release/src/zark}"

run="$root/build/example-run"
work="$run/truss"
rm -rf "$run"
mkdir -p "$work"
for f in COMKOR.DAT truss.inc truss.lst nei.unf x0.unf; do
  cp "$root/examples/truss/$f" "$work/"
done
# One line naming the working directory (the program reads at most 255 characters).
printf '%s\r\n' "$work" >"$run/work_dir.dat"

status=0
(cd "$run" && "$zark" truss.inc </dev/null) || status=$?

echo
echo "run-example: zark ended with exit status $status; outputs in $work:"
echo "  listing:         $work/truss.lst"
for f in "$work"/*.unf; do
  case "$(basename "$f")" in
    nei.unf | x0.unf) ;;
    *) echo "  case load file:  $f" ;;
  esac
done
echo "  common data:     $work/COMKOR.DAT"
echo "  run log:         $work/kor32.pst"
echo "  compare with:    $root/examples/truss/expected/"
exit "$status"

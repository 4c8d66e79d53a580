#!/usr/bin/env bash
# Runs zark on the example truss without touching the example's folder, and
# compares what the run wrote with the folder's expected/:
#   1. copies the model's input files to build/example-run/truss/;
#   2. writes build/example-run/work_dir.dat naming that copy;
#   3. runs zark from build/example-run/ with truss.inc as its argument and
#      standard input from /dev/null (no dialogue, no key to wait for), its
#      console output shown and kept in build/example-run/console.txt;
#   4. tells where the outputs went;
#   5. compares the console output, the listing, the case load files,
#      COMKOR.DAT and the run log with expected/, the date, the time and the
#      elapsed time masked as they are there, and says whether they match.
# Each run starts from a fresh copy. Ends with zark's exit status when zark
# failed, else 1 when an output differs from the expected one, else 0.
#
# Usage: examples/run-example.sh [EXAMPLE_DIR]
# EXAMPLE_DIR is examples/truss beside this script unless given, for example
# the installed copy /usr/share/doc/zark/examples/truss. The program is the
# one named by $ZARK_BINARY (a path, or a command such as zark), or else
# build/release/src/zark, built here first (with what it needs installed when
# missing).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
example="$(cd "${1:-$root/examples/truss}" && pwd)"
expected="$example/expected"
if [[ -z "${ZARK_BINARY:-}" ]]; then
  bash "$root/tools/install-deps.sh"
  (cd "$root" && cmake --preset release >/dev/null && cmake --build --preset release -j2 --target zark)
fi
zark="${ZARK_BINARY:-$root/build/release/src/zark}"
# A relative path names the program from here, not from where it runs.
[[ $zark == */* && $zark != /* ]] && zark="$PWD/$zark"

run="$root/build/example-run"
work="$run/truss"
inputs=(COMKOR.DAT truss.inc truss.lst nei.unf x0.unf)
rm -rf "$run"
mkdir -p "$work"
for f in "${inputs[@]}"; do
  cp "$example/$f" "$work/"
done
# One line naming the working directory (the program reads at most 255 characters).
printf '%s\r\n' "$work" >"$run/work_dir.dat"

status=0
(cd "$run" && "$zark" truss.inc </dev/null | tee console.txt) || status=$?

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
echo "  console output:  $run/console.txt"
((status == 0)) || exit "$status"

# The clock in a console output or a listing, replaced by the placeholders
# that expected/ holds: "Date: DD-MM-YYYY", "Time: hh:mm:ss.cc" and the
# elapsed time's F10.2 field "      #.##" (English and Romanian).
mask_clock() {
  sed -E -e 's/Date: [0-9]{2}-[0-9]{2}-[0-9]{4}/Date: DD-MM-YYYY/g' \
    -e 's/Time: [0-9]{2}:[0-9]{2}:[0-9]{2}\.[0-9]{2}/Time: hh:mm:ss.cc/g' \
    -e 's/(  \* ZARK - (Execution Time|Timp de executie) :) *[0-9]+\.[0-9]{2}/\1      #.##/g' "$1"
}

# Whether the run's file $1 equals the expected $2: the console output and
# the listing with their clock masked, the other files byte for byte.
matches() {
  case "$(basename "$2")" in
    console.txt | *.lst) cmp -s <(mask_clock "$1") "$2" ;;
    *) cmp -s "$1" "$2" ;;
  esac
}

echo
echo "run-example: compared with $expected/"
echo "  (the date, the time and the elapsed time masked as they are there):"
same=1
for f in "$expected"/*; do
  name="$(basename "$f")"
  case "$name" in
    console.txt) got="$run/console.txt" ;;
    *) got="$work/$name" ;;
  esac
  if [[ ! -f "$got" ]]; then
    printf '  %-12s missing\n' "$name"
    same=0
  elif matches "$got" "$f"; then
    printf '  %-12s same\n' "$name"
  else
    printf '  %-12s DIFFERS\n' "$name"
    same=0
  fi
done
# Any other file the run left beside the model's inputs was not expected.
for f in "$work"/*; do
  name="$(basename "$f")"
  [[ " ${inputs[*]} " == *" $name "* || -e "$expected/$name" ]] && continue
  printf '  %-12s not expected\n' "$name"
  same=0
done
if ((same)); then
  echo "run-example: the outputs match the expected ones."
  exit 0
fi
echo "run-example: the outputs differ from the expected ones." >&2
exit 1

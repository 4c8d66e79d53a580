#!/usr/bin/env bash
# Times runs of ZARK over the outputs of the run before it, as an engineer
# runs a model again: the case files of the last run are on disk and each new
# one replaces its old one. Two binaries alternate, round by round.
#
#   bench/rerun.sh MODEL ROUNDS A B
#
#   MODEL   a model directory made by run-scale.sh (build/scale/large, say):
#           MODEL/start holds work_dir.dat, MODEL/work the model
#   A, B    the two zark binaries (A first in odd rounds, B first in even)
#
# Before each run COMKOR.DAT is put back as generated, the listing emptied
# and the page cache synced (so that the old case files are on disk), all
# untimed. An untimed run of A comes first and leaves the outputs the first
# timed run starts from. Prints one line per run: the binary (A or B) and
# its elapsed milliseconds.
set -euo pipefail
[ $# -eq 4 ] || { sed -n '2,16p' "$0" | sed 's/^# \{0,1\}//' >&2; exit 2; }
m=$1 rounds=$2 a=$3 b=$4 w=$1/work

one() {
  cp "$w/COMKOR.DAT.orig" "$w/COMKOR.DAT"
  : > "$w/model.lst"
  sync
  sleep 0.5
  local t0 t1
  t0=$(date +%s%N)
  (cd "$m/start" && "$1" model.inc </dev/null >/dev/null 2>&1) || { echo "rerun: $1 failed" >&2; exit 1; }
  t1=$(date +%s%N)
  echo "$2 $(( (t1 - t0) / 1000000 ))"
}

one "$a" A >/dev/null
for r in $(seq 1 "$rounds"); do
  if (( r % 2 )); then one "$a" A; one "$b" B; else one "$b" B; one "$a" A; fi
done

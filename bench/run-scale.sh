#!/usr/bin/env bash
# Runs ZARK end to end on generated models of growing size and sets its cost
# beside the cost of just writing its output.
#
#   bench/run-scale.sh [-d DIR] [-n RUNS] [-b ZARK] [-B BEFORE] [-s REFDIR | -c REFDIR] [-v] [SIZE ...]
#
#   SIZE       small, medium, large, selfweight (default: all four), see
#              bench/gen_model.py; selfweight is the large model with every
#              node's self-weight its own and the self-weight in every case
#   -d DIR     where the models are generated and run (default: build/scale);
#              a model is generated again only when gen_model.py has changed
#   -n RUNS    runs (rounds) per size (default 1); the shortest times are
#              shown (the machine's noise only ever adds time), and the median
#              and the spread of the rounds' own ratios
#   -b ZARK    run this zark binary instead of building build/release
#   -B BEFORE  also run this older binary in the same rounds, and show its
#              figures, the median of its rounds' ratios, the gain (BEFORE
#              wall / ZARK wall, the shortest of each) and the median and
#              spread of the rounds' own gains (g_med, g_spread)
#   -s REFDIR  save the outputs of the last run of each size under REFDIR/SIZE
#   -c REFDIR  compare them byte for byte with those saved there (the listing
#              with its clock masked)
#   -v         also show every run's figures (on the error output)
#
# One round per run and size: ZARK, then BEFORE when given (in every other
# round BEFORE first), then the plain write, each into the model's working
# directory. An untimed run of ZARK
# comes first and gives the byte count. For every size it prints:
#   wall       ZARK's elapsed time: loading file as argument, stdin /dev/null
#   user, sys  its user and system time (both threads)
#   rss        peak resident memory (GNU time; the highest of the runs)
#   out        bytes written: the case files, the growth of the listing and
#              COMKOR.DAT twice (it is written after the loading-file choice
#              and again at the end)
#   plain      elapsed time of writing that many bytes into the same directory
#              in 1 MiB write() calls from one buffer, then close, without
#              fsync (ZARK does not sync its case files either)
#   ratio      wall / plain (the shortest of each)
#   med        the median of the rounds' ratios (each round's ZARK wall over
#              the same round's plain write), and `spread` their lowest and
#              highest
#   arrays     bytes of ICOD, VNOD, P, GM and the element arrays NI, NF, A0, S0
#   rss/arr    peak RSS / arrays, and whether RSS <= 1.25 * arrays + 64 MiB
# and, for two sizes or more, the growth of the cost per output byte from each
# size to the largest (1.00 is linear).
#
# Before each timed step the files of the step before are removed, the page
# cache is synced, and a file of the same byte count is written and removed
# again (all untimed), so that no step pays for another's dirty pages and
# every step writes into page-cache memory that was in use just before. (On
# a virtual machine, memory that has lain free for a while can cost several
# times more to write into than memory in use: without this step the same
# plain write takes anywhere from 0.4 to 9 seconds for 2 GB, and whichever
# step runs right after a large removal wins.)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
dir=$root/build/scale
runs=1
save=
check=
zark=
before=
verbose=
while getopts "d:n:b:B:s:c:vh" opt; do
  case $opt in
    d) dir=$OPTARG ;;
    n) runs=$OPTARG ;;
    b) zark=$(realpath "$OPTARG") ;;
    B) before=$(realpath "$OPTARG") ;;
    s) save=$(realpath -m "$OPTARG") ;;
    c) check=$(realpath "$OPTARG") ;;
    v) verbose=1 ;;
    *) sed -n '2,/^set -euo/p' "$0" | sed '$d' | sed 's/^# \{0,1\}//'; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(small medium large selfweight)
mkdir -p "$dir"
dir=$(cd "$dir" && pwd)

[ -x /usr/bin/time ] || { echo "run-scale: /usr/bin/time is missing (apt-get install time)" >&2; exit 1; }

# ---- build -------------------------------------------------------------------
if [ -z "$zark" ]; then
  if [ ! -f "$root/build/release/CMakeCache.txt" ]; then
    (cd "$root" && cmake --preset release >/dev/null)
  fi
  (cd "$root" && cmake --build --preset release -j2 --target zark >"$dir/build.log" 2>&1) \
    || { cat "$dir/build.log" >&2; exit 1; }
  zark=$root/build/release/src/zark
fi

# ---- helpers -----------------------------------------------------------------
min() { awk -v a="$1" -v b="$2" 'BEGIN { print (b == "" || a < b) ? a : b }'; }
# The median of the numbers given, and their lowest and highest: "med lo-hi".
median_spread() {
  printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END {
    m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
    printf "%.2f %.2f-%.2f\n", m, v[1], v[NR] }'
}
max() { awk -v a="$1" -v b="$2" 'BEGIN { print (b == "" || a > b) ? a : b }'; }
div() { awk -v a="$1" -v b="$2" -v f="${3:-%.2f}" 'BEGIN { printf f, a / b }'; }

# Empties the working directory $1 of the outputs of any earlier step, then
# writes and removes $2 bytes (when given) to put that much page-cache memory
# in use (see above).
clean_outputs() {
  cp "$1/COMKOR.DAT.orig" "$1/COMKOR.DAT"
  : > "$1/model.lst"
  rm -f "$1"/[0-9]*.unf "$1"/*.zark-tmp "$1/kor32.pst" "$1/plain.tmp" "$1/warm.tmp"
  sync
  if [ -n "${2:-}" ]; then
    plain_write "$1/warm.tmp" "$2" >/dev/null
    rm -f "$1/warm.tmp"
    sync
  fi
}

# Runs the binary $2 on the model $1 after warming $3 bytes (see
# clean_outputs); sets wall, user, sys, rss_k and out.
run_zark() {
  local m=$1 bin=$2 w=$1/work t0 t1
  clean_outputs "$w" "${3:-}"
  t0=$(date +%s%N)
  (cd "$m/start" && /usr/bin/time -f "%M %U %S" -o "$m/time.txt" "$bin" model.inc \
      </dev/null >"$m/console.txt" 2>"$m/stderr.txt") \
    || { echo "run-scale: $bin failed on $m:" >&2; cat "$m/stderr.txt" >&2; exit 1; }
  t1=$(date +%s%N)
  wall=$(div $((t1 - t0)) 1e9 %.3f)
  read -r rss_k user sys < <(tail -1 "$m/time.txt")
  out=$(( $(cat "$w"/[0-9]*.unf | wc -c) + $(stat -c %s "$w/model.lst") + 2 * $(stat -c %s "$w/COMKOR.DAT") ))
}

# Plain buffered write of $2 bytes to the file $1, timed from open to close.
# Prints the elapsed seconds.
plain_write() {
  python3 - "$1" "$2" <<'EOF'
import os, sys, time
path, total = sys.argv[1], int(sys.argv[2])
buf = memoryview((b"  -420.7790       95.25452    \r\n" * 32768)[:1 << 20])
t0 = time.perf_counter()
fd = os.open(path, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644)
left = total
while left > 0:
    left -= os.write(fd, buf[:min(left, len(buf))])
os.close(fd)
print("%.3f" % (time.perf_counter() - t0))
EOF
}

# The listing without the clock: banner dates, times and the elapsed time.
masked_listing() {
  sed -E -e 's/Date: [0-9]{2}-[0-9]{2}-[0-9]{4}/Date: DD-MM-YYYY/' \
         -e 's/Time: [0-9]{2}:[0-9]{2}:[0-9]{2}\.[0-9]{2}/Time: hh:mm:ss.cc/' \
         -e 's/(Execution Time :|Timp de executie :) *[0-9]+\.[0-9]{2}/\1 #.##/' "$1"
}

# Saves or compares the outputs of the run just done (-s, -c).
keep_outputs() {
  local size=$1 w=$dir/$1/work ok=1 f
  if [ -n "$save" ]; then
    rm -rf "${save:?}/$size"
    mkdir -p "$save/$size"
    cp "$w"/[0-9]*.unf "$w/COMKOR.DAT" "$save/$size/"
    masked_listing "$w/model.lst" > "$save/$size/model.lst.masked"
  fi
  if [ -n "$check" ] && [ ! -d "$check/$size" ]; then
    echo "  $size: no outputs saved in $check" >&2
  elif [ -n "$check" ]; then
    for f in "$check/$size"/[0-9]*.unf "$check/$size/COMKOR.DAT"; do
      cmp -s "$f" "$w/$(basename "$f")" || { echo "  $size: $(basename "$f") differs" >&2; ok=0; }
    done
    for f in "$w"/[0-9]*.unf; do
      [ -f "$check/$size/$(basename "$f")" ] || { echo "  $size: $(basename "$f") is new" >&2; ok=0; }
    done
    masked_listing "$w/model.lst" | cmp -s - "$check/$size/model.lst.masked" \
      || { echo "  $size: model.lst differs" >&2; ok=0; }
    if [ $ok = 1 ]; then checked="$checked $size"; else exit 1; fi
  fi
}

# Arrays the run holds: ICOD, VNOD, P (NN x NDIM int32/float32 each), GM (NN),
# NI, NF, A0, S0 (NE each).
arrays_bytes() {  # NN NE NDIM
  echo $(( 4 * (3 * $1 * $3 + $1 + 4 * $2) ))
}

# ---- runs --------------------------------------------------------------------
declare -A bytes_of time_of cpu_of
checked=
printf '%-10s %9s %9s %5s %8s %7s %6s %8s %9s %8s %6s %5s %9s %8s %7s %s' \
  size nodes elements cases wall_s user_s sys_s rss_MiB out_MB plain_s ratio med spread arr_MiB rss/arr mem_goal
[ -n "$before" ] && printf ' %9s %6s %6s %6s %6s %9s' before_s b_ratio b_med gain g_med g_spread
printf '\n'
for size in "${sizes[@]}"; do
  case $size in
    small|medium|large|selfweight) ;;
    *) echo "run-scale: unknown size $size" >&2; exit 2 ;;
  esac
  m=$dir/$size
  w=$m/work
  stamp="--size $size $(md5sum "$root/bench/gen_model.py" | cut -d' ' -f1)"
  if [ ! -f "$m/.generated" ] || [ "$(cat "$m/.generated")" != "$stamp" ]; then
    rm -rf "$m"
    python3 "$root/bench/gen_model.py" "$m" --size "$size"
    cp "$w/COMKOR.DAT" "$w/COMKOR.DAT.orig"
    echo "$stamp" > "$m/.generated"
  fi
  read -r NN _ _ NE NDIM _ < "$w/COMKOR.DAT.orig"
  NCASES=$(sed -n 4p "$w/model.inc" | awk '{print $1}')
  arrays=$(arrays_bytes "$NN" "$NE" "$NDIM")

  # Untimed: the byte count that every timed step then warms.
  run_zark "$m" "$zark"
  zark_out=$out
  min_wall= min_user= min_sys= min_cpu= max_rss= min_plain= min_before=
  ratios=() before_ratios=() gains=()
  for ((r = 1; r <= runs; r++)) do
    # BEFORE runs after ZARK in odd rounds and before it in even ones, so
    # that neither always comes first.
    if [ -n "$before" ] && [ $((r % 2)) -eq 0 ]; then
      run_zark "$m" "$before" "$zark_out"
      before_wall=$wall
      before_line="before $wall s (user $user, sys $sys), run first"
      [ "$out" = "$zark_out" ] || { echo "run-scale: $before wrote $out bytes, $zark $zark_out" >&2; exit 1; }
    fi
    run_zark "$m" "$zark" "$zark_out"
    [ "$out" = "$zark_out" ] || { echo "run-scale: $zark wrote $out bytes, then $zark_out" >&2; exit 1; }
    min_wall=$(min "$wall" "$min_wall"); max_rss=$(max "$rss_k" "$max_rss")
    min_user=$(min "$user" "$min_user"); min_sys=$(min "$sys" "$min_sys")
    min_cpu=$(min "$(awk -v u="$user" -v s="$sys" 'BEGIN { print u + s }')" "$min_cpu")
    [ "$r" = "$runs" ] && keep_outputs "$size"
    zark_wall=$wall
    run_line="wall $wall s (user $user, sys $sys)"
    if [ -n "$before" ]; then
      if [ $((r % 2)) -eq 0 ]; then
        run_line="$run_line, $before_line"
      else
        run_zark "$m" "$before" "$zark_out"
        before_wall=$wall
        run_line="$run_line, before $wall s (user $user, sys $sys)"
        [ "$out" = "$zark_out" ] || { echo "run-scale: $before wrote $out bytes, $zark $zark_out" >&2; exit 1; }
      fi
      wall=$before_wall
      min_before=$(min "$wall" "$min_before")
    fi
    clean_outputs "$w" "$zark_out"
    plain=$(plain_write "$w/plain.tmp" "$zark_out")
    min_plain=$(min "$plain" "$min_plain")
    rm -f "$w/plain.tmp"
    ratios+=("$(div "$zark_wall" "$plain" %.4f)")
    [ -n "$before" ] && before_ratios+=("$(div "$wall" "$plain" %.4f)") && gains+=("$(div "$wall" "$zark_wall" %.4f)")
    [ -n "$verbose" ] && echo "  $size run $r: $run_line, plain $plain s, ratio $(div "$zark_wall" "$plain")" >&2
  done
  rss_b=$((max_rss * 1024))
  goal=$(awk -v r="$rss_b" -v a="$arrays" 'BEGIN { print (r <= 1.25 * a + 64 * 1048576) ? "met" : "missed" }')
  read -r med spread < <(median_spread "${ratios[@]}")
  printf '%-10s %9d %9d %5d %8s %7s %6s %8.1f %9.1f %8s %6s %5s %9s %8.1f %7.2f %-8s' \
    "$size" "$NN" "$NE" "$NCASES" "$min_wall" "$min_user" "$min_sys" "$(div "$max_rss" 1024)" \
    "$(div "$zark_out" 1e6)" "$min_plain" "$(div "$min_wall" "$min_plain")" "$med" "$spread" \
    "$(div "$arrays" 1048576)" "$(div "$rss_b" "$arrays")" "$goal"
  [ -n "$before" ] && printf ' %9s %6s %6s %6s %6s %9s' "$min_before" \
    "$(div "$min_before" "$min_plain")" "$(median_spread "${before_ratios[@]}" | cut -d' ' -f1)" \
    "$(div "$min_before" "$min_wall")" $(median_spread "${gains[@]}")
  printf '\n'
  bytes_of[$size]=$zark_out
  time_of[$size]=$min_wall
  cpu_of[$size]=$min_cpu
done
[ -n "$checked" ] && echo "outputs identical to $check:$checked"

# Growth of the cost per output byte, each size against the largest one run.
if [ ${#sizes[@]} -ge 2 ]; then
  last=${sizes[-1]}
  for size in "${sizes[@]}"; do
    [ "$size" = "$last" ] && continue
    awk -v s="$size" -v l="$last" -v ts="${time_of[$size]}" -v tl="${time_of[$last]}" \
        -v cs="${cpu_of[$size]}" -v cl="${cpu_of[$last]}" \
        -v bs="${bytes_of[$size]}" -v bl="${bytes_of[$last]}" \
      'BEGIN { printf "linearity %s -> %s: bytes x%.2f, wall x%.2f, wall per byte x%.3f, cpu per byte %s\n", s, l, bl / bs, tl / ts, (tl / bl) / (ts / bs), (cs > 0 ? sprintf("x%.3f", (cl / bl) / (cs / bs)) : "(too short to count)") }'
  done
fi

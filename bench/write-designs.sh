#!/usr/bin/env bash
# Measures ways of putting N MiB into files in the page cache, as a case load
# file and its listing would go out, each against a plain write of the same
# bytes in the same round:
#
#   bench/write-designs.sh [-n ROUNDS] [-m MIB] [-d DIR]
#
#   plain     one thread, 1 MiB write() calls into one file (the yardstick)
#   pwrite2   two threads, pwrite() of alternate MiB into one file
#   files2    two threads, each writing half of the bytes into a file of its own
#   mmap1     the file sized and its blocks reserved first (fallocate), mapped,
#             and filled by one thread
#   mmap2     the same, filled by two threads, alternate 8 MiB pieces
#   mmap2pop  mmap2, each piece first faulted in with MADV_POPULATE_WRITE
#
# Before each step a file of the same size is written and removed (untimed),
# as run-scale.sh does. Prints, per design, the median of its time over the
# same round's plain write, and the spread. A throwaway program: it reaches
# the system directly, which ZARK itself does only through src/platform/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
rounds=5 mib=1024 dir=$root/build/write-designs
while getopts "n:m:d:h" opt; do
  case $opt in
    n) rounds=$OPTARG ;;
    m) mib=$OPTARG ;;
    d) dir=$OPTARG ;;
    *) sed -n '2,/^set -euo/p' "$0" | sed '$d' | sed 's/^# \{0,1\}//'; exit 2 ;;
  esac
done
mkdir -p "$dir"
cat > "$dir/designs.cpp" <<'EOF'
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>
#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif
static const size_t kMiB = size_t{1} << 20;
static void fail(const char* what) { perror(what); exit(1); }
static void write_all(int fd, const char* p, size_t n) {
  while (n > 0) { ssize_t w = write(fd, p, n); if (w <= 0) fail("write"); p += w; n -= size_t(w); }
}
int main(int argc, char** argv) {
  const std::string design = argv[1];
  const size_t total = size_t(atoll(argv[2])) * kMiB;
  std::vector<char> buf(kMiB);
  for (size_t i = 0; i < buf.size(); ++i) buf[i] = "  -420.7790       95.25452    \r\n"[i % 32];
  const auto t0 = std::chrono::steady_clock::now();
  if (design == "plain") {
    int fd = open("a.tmp", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    for (size_t d = 0; d < total; d += kMiB) write_all(fd, buf.data(), kMiB);
    close(fd);
  } else if (design == "pwrite2") {
    int fd = open("a.tmp", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    auto w = [&](size_t k) { for (size_t d = k * kMiB; d < total; d += 2 * kMiB) if (pwrite(fd, buf.data(), kMiB, off_t(d)) != ssize_t(kMiB)) fail("pwrite"); };
    std::thread t(w, 1); w(0); t.join();
    close(fd);
  } else if (design == "files2") {
    auto w = [&](const char* name) { int fd = open(name, O_WRONLY | O_CREAT | O_TRUNC, 0644);
      for (size_t d = 0; d < total / 2; d += kMiB) write_all(fd, buf.data(), kMiB); close(fd); };
    std::thread t(w, "b.tmp"); w("a.tmp"); t.join();
  } else {
    int fd = open("a.tmp", O_RDWR | O_CREAT | O_TRUNC, 0644);
    if (fallocate(fd, 0, 0, off_t(total)) != 0) fail("fallocate");
    char* p = static_cast<char*>(mmap(nullptr, total, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0));
    if (p == MAP_FAILED) fail("mmap");
    const bool populate = design == "mmap2pop";
    const size_t piece = 8 * kMiB;
    auto fill = [&](size_t k, size_t lanes) {
      for (size_t d = k * piece; d < total; d += lanes * piece) {
        const size_t n = std::min(piece, total - d);
        if (populate) madvise(p + d, n, MADV_POPULATE_WRITE);
        for (size_t o = 0; o < n; o += kMiB) memcpy(p + d + o, buf.data(), std::min(kMiB, n - o));
      }
    };
    if (design == "mmap1") fill(0, 1); else { std::thread t(fill, 1, 2); fill(0, 2); t.join(); }
    munmap(p, total);
    close(fd);
  }
  printf("%.4f\n", std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  unlink("a.tmp");
  unlink("b.tmp");
}
EOF
g++ -O2 -std=c++20 -pthread "$dir/designs.cpp" -o "$dir/designs"
cd "$dir"
designs=(pwrite2 files2 mmap1 mmap2 mmap2pop)
declare -A ratios
step() { "$dir/designs" plain "$mib" >/dev/null; sync; "$dir/designs" "$1" "$mib"; sync; }
for ((r = 1; r <= rounds; r++)); do
  plain=$(step plain)
  for d in "${designs[@]}"; do
    t=$(step "$d")
    ratios[$d]="${ratios[$d]:-} $(awk -v a="$t" -v b="$plain" 'BEGIN { printf "%.3f", a / b }')"
  done
  echo "round $r: plain $plain s" >&2
done
echo "design    median  spread  (time / plain write of the same round, $rounds rounds of $mib MiB)"
for d in "${designs[@]}"; do
  printf '%s\n' ${ratios[$d]} | sort -g | awk -v d="$d" '{ v[NR] = $1 } END {
    m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
    printf "%-9s %6.2f  %.2f-%.2f\n", d, m, v[1], v[NR] }'
done

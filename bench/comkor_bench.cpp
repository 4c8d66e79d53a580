// COMKOR.DAT of the large scale model (bench/gen_model.py --size large, byte
// for byte): 1,000,000 nodes, NDIM = 3, 250,000 code rows and 125,000 value
// rows, read and written back as a run does it. Its rows are the bulk of the
// file, so the figures are those of the row reader and the row writer.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "bench_util.h"
#include "model/model.h"
#include "recio/recio.h"

namespace {

constexpr std::int32_t kNodes = 1'000'000;
constexpr std::int32_t kElements = 2'000'000;

// Fields as gen_model.py writes them: integers in 12 columns, floats as %15.7E,
// records of at most 80 columns.
struct Lines {
  std::string out;
  int room = 80;
  void field(const char* text, int width) {
    if (room < width) end();
    out.append(text, static_cast<std::size_t>(width));
    room -= width;
  }
  void i(long long v) {
    char b[32];
    std::snprintf(b, sizeof b, "%12lld", v);
    field(b, 12);
  }
  void f(double v) {
    char b[32];
    std::snprintf(b, sizeof b, "%15.7E", v);
    field(b, 15);
  }
  void end() {
    out += "\r\n";
    room = 80;
  }
  void text(const std::string& s, std::size_t width) {
    out += s + std::string(width - s.size(), ' ') + "\r\n";
  }
};

// Enters the directory of the large COMKOR.DAT (beside the scratch directory's
// other files, which have a COMKOR.DAT of their own), made on the first call.
void enter_large_dir() {
  zark_bench::enter_scratch_dir();
  static bool made = false;
  std::filesystem::create_directories("comkor-large");
  std::filesystem::current_path("comkor-large");
  if (made) return;
  Lines w;
  const long long codes = (kNodes + 3) / 4, values = (kNodes + 7) / 8;
  for (long long v : {1LL * kNodes, codes, values, 1LL * kElements, 3LL, 0LL, 0LL}) w.i(v);
  w.end();
  static constexpr int kCodes[4][3] = {{1, 1, 1}, {0, 0, 1}, {1, 0, 1}, {0, 1, 0}};
  for (long long k = 0; k < codes; ++k) {
    w.i(1 + 4 * k);
    for (int c : kCodes[k % 4]) w.i(c);
    w.end();
  }
  for (long long k = 0; k < values; ++k) {
    w.i(1 + 8 * k);
    w.f(0.001 * static_cast<double>(k % 97));
    w.f(-0.5 * static_cast<double>(k % 13));
    w.f(12.5 + static_cast<double>(k % 7));
    w.end();
  }
  for (int k = 0; k < 5; ++k) w.i(0);
  w.end();
  for (int k = 0; k < 15; ++k) w.f(0.0);
  for (double v : {7.85, 2.5, 0.8, 0.0, 0.0}) w.f(v);
  for (int k = 0; k < 10; ++k) w.f(0.0);
  const long long ne = kElements;
  for (long long v : {ne / 3, 2 * ne / 3, ne, ne, ne}) w.i(v);
  w.end();
  w.i(30), w.f(0.001), w.i(0), w.i(20), w.i(0), w.f(0.0), w.end();
  w.i(0), w.end();
  w.i(0), w.i(0), w.i(0), w.i(0), w.f(0.0), w.f(0.0), w.i(0), w.end();
  for (const char* name : {"model.mod", "model.lst", "model.inc"}) w.text(name, 255);
  for (const char* name : {"m", "kg", "kN", "ENGLISH"}) w.text(name, 20);
  zark_bench::write_file("COMKOR.DAT", w.out);
  made = true;
}

void leave_large_dir() { std::filesystem::current_path(".."); }

void BM_ReadComkorLarge(benchmark::State& state) {
  enter_large_dir();
  for (auto _ : state) {
    zark::Model m;
    zark::read_comkor(m, 1);
    benchmark::DoNotOptimize(m.VNOD.data());
  }
  state.SetItemsProcessed(state.iterations() * 375'000);  // rows
  leave_large_dir();
}
BENCHMARK(BM_ReadComkorLarge)->Unit(benchmark::kMillisecond);

// The whole write, with the flush to disk that every write of COMKOR.DAT ends with.
void BM_WriteComkorLarge(benchmark::State& state) {
  enter_large_dir();
  zark::Model m;
  zark::read_comkor(m, 1);
  for (auto _ : state) zark::write_comkor(m, 1);
  state.SetItemsProcessed(state.iterations() * 375'000);
  leave_large_dir();
}
BENCHMARK(BM_WriteComkorLarge)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

}  // namespace

// List-directed reading and writing of float32 arrays against the C library
// over the same values: a plain strtof loop over the same text, and a file
// of snprintf("%15.7E") fields, five to a line, written with fwrite. The
// write is the output engine's (a case load file's run of floats).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "bench_util.h"
#include "recio/engine/engine.h"
#include "recio/recio.h"

namespace {

// Each benchmark in this file handles this many floats per iteration, which is also its item
// count.
constexpr std::size_t kValues = 1'000'000;

// A file of kValues floats written by the list-directed writer (five a line).
const std::string& float_file() {
  // Built once, on the first call, in the scratch directory; seed 7 gives the same values every
  // run, and unit 3 is closed before the name is returned.
  static const std::string name = [] {
    zark_bench::enter_scratch_dir();
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> dist(-5000.0f, 5000.0f);
    std::vector<float> v(kValues);
    for (float& x : v) x = dist(rng);
    zark::open_unit(3, "floats.txt", {zark::Status::Unknown});
    zark::list_write(3, {std::span<const float>(v)});
    zark::close_unit(3);
    return std::string("floats.txt");
  }();
  return name;
}

// v is allocated once outside the loop, so the timed part is opening, the list-directed read of
// all kValues values and closing.
void BM_ListReadFloats(benchmark::State& state) {
  const std::string& name = float_file();
  std::vector<float> v(kValues);
  for (auto _ : state) {
    zark::open_unit(3, name, {zark::Status::Old});
    zark::list_read(3, {std::span<float>(v)});
    zark::close_unit(3);
    benchmark::DoNotOptimize(v.data());
  }
  state.SetItemsProcessed(static_cast<long long>(state.iterations() * kValues));
}
BENCHMARK(BM_ListReadFloats)->Unit(benchmark::kMillisecond);

void BM_StrtofFloats(benchmark::State& state) {
  const std::string& name = float_file();
  std::vector<float> v(kValues);
  // The whole file is read into one string first, so the timing covers reading and string growth
  // as well as parsing.
  for (auto _ : state) {
    std::FILE* f = std::fopen(name.c_str(), "rb");
    std::string text;
    std::vector<char> buf(1 << 20);
    std::size_t n;
    while ((n = std::fread(buf.data(), 1, buf.size(), f)) > 0) text.append(buf.data(), n);
    std::fclose(f);
    const char* p = text.c_str();
    char* end;
    // strtof skips leading white space, CR LF included, so each call moves past the line ends to
    // the next field; exactly kValues fields are parsed.
    for (std::size_t i = 0; i < kValues; ++i) {
      v[i] = std::strtof(p, &end);
      p = end;
    }
    benchmark::DoNotOptimize(v.data());
  }
  state.SetItemsProcessed(static_cast<long long>(state.iterations() * kValues));
}
BENCHMARK(BM_StrtofFloats)->Unit(benchmark::kMillisecond);

// Magnitudes from 1e-4 to 1e6 with a random sign, seed 11: a wider spread than float_file's
// values, shared by both write benchmarks so they format the same numbers.
const std::vector<float>& random_floats() {
  static const std::vector<float> v = [] {
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> exponent(-4.0, 6.0);
    std::vector<float> a(kValues);
    for (float& x : a) x = static_cast<float>((rng() % 2 ? 1.0 : -1.0) * std::pow(10.0, exponent(rng)));
    return a;
  }();
  return v;
}

// Writes with no leading codes, and removing the file is untimed. Process CPU time is reported, so
// work on any thread of the process counts.
void BM_ListWriteFloats(benchmark::State& state) {
  zark_bench::enter_scratch_dir();
  const std::vector<float>& v = random_floats();
  for (auto _ : state) {
    zark::open_unit(3, "written.txt", {zark::Status::Unknown});
    zark::engine::write_list(3, {}, v);
    zark::close_unit(3);
    zark_bench::drop_written(state, "written.txt");
  }
  state.SetItemsProcessed(static_cast<long long>(state.iterations() * kValues));
}
BENCHMARK(BM_ListWriteFloats)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void BM_SnprintfWriteFloats(benchmark::State& state) {
  zark_bench::enter_scratch_dir();
  const std::vector<float>& v = random_floats();
  std::vector<char> buf(1 << 20);
  for (auto _ : state) {
    std::FILE* f = std::fopen("written.txt", "wb");
    std::setvbuf(f, buf.data(), _IOFBF, buf.size());
    char line[80];
    // Each line is five %15.7E fields of 15 characters, 75 in all, plus CR LF: 77 bytes fit in
    // line[80], and 1,000,000 values make 200,000 full lines.
    for (std::size_t i = 0; i < kValues; i += 5) {
      int n = 0;
      for (std::size_t j = i; j < i + 5 && j < kValues; ++j) {
        n += std::snprintf(line + n, sizeof line - static_cast<std::size_t>(n), "%15.7E", static_cast<double>(v[j]));
      }
      line[n++] = '\r';
      line[n++] = '\n';
      std::fwrite(line, 1, static_cast<std::size_t>(n), f);
    }
    std::fclose(f);
    zark_bench::drop_written(state, "written.txt");
  }
  state.SetItemsProcessed(static_cast<long long>(state.iterations() * kValues));
}
BENCHMARK(BM_SnprintfWriteFloats)->Unit(benchmark::kMillisecond);

}  // namespace

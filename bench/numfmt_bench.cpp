// Number fields against the C library's formatting of the same values: the
// list-directed float field (the case load file) and G14.7 with COMPACT (the
// case report), one value at a time.
#include "recio/engine/packed_fields.h"
#include "recio/format.h"
#include "recio/numfmt.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

namespace {

// Load-like values: mostly magnitudes between 1e-4 and 1e6, a share of short
// decimals as typed in a loading file, and some zeros.
const std::vector<float>& load_values() {
  static const std::vector<float> values = [] {
    std::mt19937 gen(12345);
    std::uniform_real_distribution<double> exponent(-4.0, 6.0);
    std::uniform_int_distribution<int> kind(0, 19);
    std::uniform_int_distribution<int> cents(-1000000, 1000000);
    std::vector<float> v(1 << 16);
    for (float& x : v) {
      const int k = kind(gen);
      if (k == 0) {
        x = 0.0f;
      } else if (k <= 5) {
        x = static_cast<float>(cents(gen)) / 100.0f;
      } else {
        x = static_cast<float>(std::pow(10.0, exponent(gen)));
        if (k % 2 == 0) x = -x;
      }
    }
    return v;
  }();
  return values;
}

template <typename Fn>
void run(benchmark::State& state, Fn format_one) {
  const std::vector<float>& values = load_values();
  std::size_t i = 0;
  for (auto _ : state) {
    format_one(values[i]);
    i = (i + 1) & (values.size() - 1);
  }
  state.SetItemsProcessed(state.iterations());
}

// The list-directed float field: the output engine's, and the record
// layer's own exact routine.
void BM_ListFloat(benchmark::State& state) {
  char buf[16];
  run(state, [&](float x) {
    zark::engine::store_list_float(buf, zark::engine::list_float_words(x));
    benchmark::DoNotOptimize(buf);
  });
}
BENCHMARK(BM_ListFloat);

void BM_ListFloat_plain(benchmark::State& state) {
  char buf[zark::kListFloatWidth];
  run(state, [&](float x) {
    zark::field_list_float(buf, x);
    benchmark::DoNotOptimize(buf);
  });
}
BENCHMARK(BM_ListFloat_plain);

void BM_ListFloat_snprintf(benchmark::State& state) {
  char buf[32];
  run(state, [&](float x) {
    std::snprintf(buf, sizeof buf, "%15.7E", static_cast<double>(x));
    benchmark::DoNotOptimize(buf);
  });
}
BENCHMARK(BM_ListFloat_snprintf);

// The report's road for one load: the internal write (G14.7) into a text of
// 24 characters, then COMPACT.
void BM_G14_7_InternalWrite_COMPACT(benchmark::State& state) {
  const zark::Format g14_7("(G14.7)");
  char buf[24];
  run(state, [&](float x) {
    zark::write_internal(buf, sizeof buf, g14_7, {x});
    zark::COMPACT(buf, sizeof buf);
    benchmark::DoNotOptimize(buf);
  });
}
BENCHMARK(BM_G14_7_InternalWrite_COMPACT);

// The same text as the node listing builds it.
void BM_G14_7_compact(benchmark::State& state) {
  char buf[16];
  run(state, [&](float x) {
    benchmark::DoNotOptimize(zark::engine::compact_G14_7(buf, x));
    benchmark::DoNotOptimize(buf);
  });
}
BENCHMARK(BM_G14_7_compact);

void BM_G14_7_snprintf(benchmark::State& state) {
  char buf[32];
  run(state, [&](float x) {
    std::snprintf(buf, sizeof buf, "%14.7G", static_cast<double>(x));
    benchmark::DoNotOptimize(buf);
  });
}
BENCHMARK(BM_G14_7_snprintf);

}  // namespace

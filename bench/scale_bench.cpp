// The two per-value costs of a case at scale, beside the number fields they
// are built on: the case load file (the list-directed write of P) and the
// loaded-node listing of the case report, for a case of 1,000,000 nodes in
// three directions, with loads shaped as bench/gen_model.py makes them (a
// group constant in X and Y, a constant plus the self-weight in Z).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <span>
#include <vector>

#include "bench_util.h"
#include "loadinput/loadinput.h"
#include "recio/engine/engine.h"
#include "recio/engine/packed_fields.h"
#include "recio/recio.h"

namespace {

constexpr std::int32_t kNodes = 1'000'000;

const std::vector<float>& case_loads() {
  static const std::vector<float> P = [] {
    std::mt19937 gen(3);
    std::uniform_real_distribution<float> self_weight(-9.0f, -1.0f);
    std::vector<float> p(static_cast<std::size_t>(kNodes) * 3);
    for (std::size_t k = 0; k < static_cast<std::size_t>(kNodes); ++k) {
      const bool first_half = k < p.size() / 6;
      p[3 * k] = first_half ? -12.5f : 0.0f;
      p[3 * k + 1] = first_half ? -420.779f : -0.00375f;
      p[3 * k + 2] = (first_half ? 100.0f : 1.5f) + self_weight(gen);
    }
    return p;
  }();
  return P;
}

zark::Model case_model() {
  zark::Model m;
  m.NN = kNodes;
  m.NDIM = 3;
  m.IM = 1;
  m.UNITF = "kN";
  return m;
}

// One case load file: the four codes and P, list-directed.
void BM_CaseFile(benchmark::State& state) {
  zark_bench::enter_scratch_dir();
  const std::vector<float>& P = case_loads();
  for (auto _ : state) {
    const std::int32_t codes[] = {0, 0, 1, 0};
    zark::open_unit(3, "1.unf", {zark::Status::Unknown});
    zark::engine::write_list(3, codes, P);
    zark::close_unit(3);
    zark_bench::drop_written(state, "1.unf");
  }
  state.SetItemsProcessed(static_cast<long long>(state.iterations() * P.size()));
}
BENCHMARK(BM_CaseFile)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// One case report with its listing of 1,000,000 loaded nodes.
void BM_CaseReport(benchmark::State& state) {
  zark_bench::enter_scratch_dir();
  const std::vector<float>& P = case_loads();
  const zark::Model m = case_model();
  const zark::Texts texts = zark::choose_texts(false);
  for (auto _ : state) {
    zark_bench::write_file("listing.txt", "");
    zark::open_unit(zark::kListingUnit, "listing.txt",
                    {zark::Status::Old, zark::Form::Formatted, zark::Access::Append});
    zark::write_case_listing(m, texts, 1, kNodes, P);
    zark::close_unit(zark::kListingUnit);
    zark_bench::drop_written(state, "listing.txt");
  }
  state.SetItemsProcessed(static_cast<long long>(state.iterations() * P.size()));
}
BENCHMARK(BM_CaseReport)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// The number fields alone over the same values: the floor of the two above.
void BM_FieldsListFloat(benchmark::State& state) {
  const std::vector<float>& P = case_loads();
  char buf[zark::kListFloatWidth];
  for (auto _ : state) {
    for (float x : P) {
      zark::engine::store_list_float(buf, zark::engine::list_float_words(x));
      benchmark::DoNotOptimize(buf);
    }
  }
  state.SetItemsProcessed(static_cast<long long>(state.iterations() * P.size()));
}
BENCHMARK(BM_FieldsListFloat)->Unit(benchmark::kMillisecond);

void BM_FieldsCompactG14_7(benchmark::State& state) {
  const std::vector<float>& P = case_loads();
  char buf[16];
  for (auto _ : state) {
    for (float x : P) {
      benchmark::DoNotOptimize(zark::engine::compact_G14_7(buf, x));
      benchmark::DoNotOptimize(buf);
    }
  }
  state.SetItemsProcessed(static_cast<long long>(state.iterations() * P.size()));
}
BENCHMARK(BM_FieldsCompactG14_7)->Unit(benchmark::kMillisecond);

}  // namespace

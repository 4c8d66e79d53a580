// Reading the model's files at scale: COMKOR.DAT with 1,000,000 nodes and
// 150,000 rows, nei.unf and x0.unf with 2,000,000 elements, each beside a
// plain buffered read of the same bytes.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include "bench_util.h"
#include "model/model.h"
#include "recio/recio.h"

namespace {

constexpr std::int32_t kNodes = 1'000'000;
constexpr std::int32_t kRows = 75'000;  // of each kind: 150,000 rows in all
constexpr std::int32_t kElements = 2'000'000;

// Writes COMKOR.DAT once per process through write_comkor itself. Rows sit every kNodes / kRows =
// 13 nodes (integer division of 13.33): r = 0 gives node 1 and r = 74,999 gives node 974,988, all
// within NN.
void make_comkor() {
  static bool done = false;
  if (done) return;
  zark_bench::enter_scratch_dir();
  zark::Model m;
  m.NN = kNodes;
  m.NRCOD = kRows;
  m.NRVAL = kRows;
  m.NE = kElements;
  m.NDIM = 3;
  // Both node arrays hold NN x 3 entries and must exist before icod and vnod index them by node
  // and direction.
  zark::allocate(m.ICOD, static_cast<long long>(kNodes) * 3);
  zark::allocate(m.VNOD, static_cast<long long>(kNodes) * 3);
  for (std::int32_t r = 0; r < kRows; ++r) {
    std::int32_t node = 1 + r * (kNodes / kRows);
    m.icod(node, 1) = 1;
    m.icod(node, 3) = 1;
    m.vnod(node, 2) = 0.001f * static_cast<float>(r);
    m.vnod(node, 3) = -12.5f;
  }
  m.LGR = {kElements, 0, 0, 0, 0};
  m.FMOD = "big.mod";
  // An empty COMKOR.DAT is made first, so the file exists when write_comkor opens it.
  zark_bench::write_file("COMKOR.DAT", "");
  zark::write_comkor(m, 1);
  done = true;
}

// Frames one unformatted sequential record: the byte count in host order, the data, then the count
// again, 8 bytes beyond the data.
void write_record(std::string& out, const void* data, std::uint32_t bytes) {
  out.append(reinterpret_cast<const char*>(&bytes), 4);
  out.append(static_cast<const char*>(data), bytes);
  out.append(reinterpret_cast<const char*>(&bytes), 4);
}

// nei.unf holds the header record (NN, NE, 3) and two integer records; x0.unf holds header, real
// record, header, real record. Node numbers cycle through 1..NN, so element 1,000,000 gets node 1
// again.
void make_unformatted() {
  static bool done = false;
  if (done) return;
  zark_bench::enter_scratch_dir();
  std::vector<std::int32_t> nodes(kElements);
  std::vector<float> reals(kElements, 0.25f);
  // 2,000,000 x 4 = 8,000,000 bytes, so each array record takes 8,000,008 bytes in the file.
  const std::uint32_t bytes = kElements * 4;
  std::string nei, x0;
  std::int32_t header[3] = {kNodes, kElements, 3};
  write_record(nei, header, sizeof header);
  for (std::int32_t e = 0; e < kElements; ++e) nodes[static_cast<std::size_t>(e)] = e % kNodes + 1;
  write_record(nei, nodes.data(), bytes);
  write_record(nei, nodes.data(), bytes);
  write_record(x0, header, sizeof header);
  write_record(x0, reals.data(), bytes);
  write_record(x0, header, sizeof header);
  write_record(x0, reals.data(), bytes);
  zark_bench::write_file("nei.unf", nei);
  zark_bench::write_file("x0.unf", x0);
  done = true;
}

// Called only outside the timed loops, for the byte counts.
long long file_size(const char* name) {
  std::FILE* f = std::fopen(name, "rb");
  std::fseek(f, 0, SEEK_END);
  const long long n = std::ftell(f);
  std::fclose(f);
  return n;
}

// Values read list-directed from COMKOR.DAT: record 1, the rows (a node
// number and three values each), records 4 to 8.
constexpr long long kComkorValues = 7 + 2LL * kRows * 4 + 5 + 35 + 6 + 1 + 7;

// A fresh Model each iteration keeps the allocation of its arrays inside the timing; the item
// count is kComkorValues, 600,061 values.
void BM_ReadComkor(benchmark::State& state) {
  make_comkor();
  for (auto _ : state) {
    zark::Model m;
    zark::read_comkor(m, 1);
    benchmark::DoNotOptimize(m.ICOD.data());
  }
  state.SetItemsProcessed(state.iterations() * kComkorValues);
  state.SetBytesProcessed(state.iterations() * file_size("COMKOR.DAT"));
}
BENCHMARK(BM_ReadComkor)->Unit(benchmark::kMillisecond);

void BM_PlainReadComkor(benchmark::State& state) {
  make_comkor();
  for (auto _ : state) benchmark::DoNotOptimize(zark_bench::plain_read("COMKOR.DAT"));
  state.SetBytesProcessed(state.iterations() * file_size("COMKOR.DAT"));
}
BENCHMARK(BM_PlainReadComkor)->Unit(benchmark::kMillisecond);

// Only NN and NE are set on the model, once, outside the loop; the Elements and GM are new each
// iteration, so their allocation is timed.
void BM_ReadTopologyAndGeometry(benchmark::State& state) {
  make_unformatted();
  zark::Model m;
  m.NN = kNodes;
  m.NE = kElements;
  for (auto _ : state) {
    zark::Elements el;
    std::vector<float> GM;
    zark::read_topology(m, el, 3);
    zark::read_geometry(m, el, GM, 3);
    benchmark::DoNotOptimize(el.S0.data());
  }
  state.SetBytesProcessed(state.iterations() * (file_size("nei.unf") + file_size("x0.unf")));
}
BENCHMARK(BM_ReadTopologyAndGeometry)->Unit(benchmark::kMillisecond);

void BM_PlainReadTopologyAndGeometry(benchmark::State& state) {
  make_unformatted();
  for (auto _ : state) {
    benchmark::DoNotOptimize(zark_bench::plain_read("nei.unf"));
    benchmark::DoNotOptimize(zark_bench::plain_read("x0.unf"));
  }
  state.SetBytesProcessed(state.iterations() * (file_size("nei.unf") + file_size("x0.unf")));
}
BENCHMARK(BM_PlainReadTopologyAndGeometry)->Unit(benchmark::kMillisecond);

// The same bytes read with fread straight into four new zeroed arrays and
// GM, as the readers fill theirs: the floor that includes the memory.
void BM_PlainReadIntoArrays(benchmark::State& state) {
  make_unformatted();
  for (auto _ : state) {
    std::vector<std::int32_t> NI(kElements), NF(kElements);
    std::vector<float> A0(kElements), S0(kElements), GM(kNodes);
    std::FILE* f = std::fopen("nei.unf", "rb");
    // 24 bytes skip the header record (4 + 12 + 4) and the leading count of the first node record.
    std::fseek(f, 4 + 12 + 4 + 4, SEEK_SET);
    benchmark::DoNotOptimize(std::fread(NI.data(), 4, kElements, f));
    // 8 bytes: the trailing count of the first record and the leading count of the second.
    std::fseek(f, 8, SEEK_CUR);
    benchmark::DoNotOptimize(std::fread(NF.data(), 4, kElements, f));
    std::fclose(f);
    f = std::fopen("x0.unf", "rb");
    std::fseek(f, 4 + 12 + 4 + 4, SEEK_SET);
    benchmark::DoNotOptimize(std::fread(A0.data(), 4, kElements, f));
    // 28 bytes: A0's trailing count, the second header record's 20 bytes and S0's leading count.
    std::fseek(f, 4 + 4 + 12 + 4 + 4, SEEK_CUR);
    benchmark::DoNotOptimize(std::fread(S0.data(), 4, kElements, f));
    std::fclose(f);
    benchmark::DoNotOptimize(S0.data());
  }
  state.SetBytesProcessed(state.iterations() * (file_size("nei.unf") + file_size("x0.unf")));
}
BENCHMARK(BM_PlainReadIntoArrays)->Unit(benchmark::kMillisecond);

}  // namespace

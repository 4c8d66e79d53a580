// The COMKOR.DAT reader and writer. Input: the file. It is read into a model
// record, written back, and the file written is read again: the writer's own
// output must always read back, with the same counts, codes and texts, the
// same non-zero code rows and the same non-zero value rows.
//
// Guard: NN x NDIM of billions is refused by the allocation path or the
// operating system in a real run, but here it would trip the fuzzer's malloc
// limit first. The counts record is read once beforehand with the record
// layer itself, and inputs asking for more than kMaxEntries node entries are
// skipped.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>

#include "fuzz_support.h"
#include "model/model.h"
#include "recio/recio.h"

namespace {

constexpr int kUnit = 1;
constexpr long long kMaxEntries = 1 << 18;

[[noreturn]] void fault(const char* what) {
  std::fprintf(stderr, "COMKOR.DAT written and read back: %s\n", what);
  std::abort();
}

// Node entries that the counts record asks for; -1 when it cannot be read.
long long node_entries() {
  std::int32_t c[7] = {};
  long long entries = -1;
  try {
    zark::open_unit(kUnit, "COMKOR.DAT", {zark::Status::Old});
    zark::list_read(kUnit, {std::span<std::int32_t>(c, 7)});
    entries = static_cast<long long>(zark::as_size(c[0]) * zark::as_size(c[4]));
  } catch (const zark::RunError&) {
  }
  zark::finish_units();
  return entries;
}

bool zero_code_row(const zark::Model& m, std::size_t i) {
  std::uint32_t sum = 0;
  for (std::int32_t j = 0; j < m.NDIM; ++j) sum += static_cast<std::uint32_t>(m.ICOD[i * static_cast<std::size_t>(m.NDIM) + static_cast<std::size_t>(j)]);
  return sum == 0;
}

bool zero_value_row(const zark::Model& m, std::size_t i) {
  for (std::int32_t j = 0; j < m.NDIM; ++j) {
    if (!(m.VNOD[i * static_cast<std::size_t>(m.NDIM) + static_cast<std::size_t>(j)] == 0.0f)) return false;
  }
  return true;
}

void compare(const zark::Model& a, const zark::Model& b) {
  if (a.NN != b.NN || a.NE != b.NE || a.NDIM != b.NDIM || a.NC6 != b.NC6 || a.NC7 != b.NC7) fault("counts differ");
  if (a.IS1 != b.IS1 || a.IS2 != b.IS2 || a.IS3 != b.IS3 || a.IS4 != b.IS4 || a.NERR != b.NERR) fault("status differs");
  if (a.LGR != b.LGR) fault("LGR differs");
  if (a.LNIT != b.LNIT || a.KOD != b.KOD || a.NCASES != b.NCASES || a.PRETENS != b.PRETENS || a.IR7 != b.IR7)
    fault("global codes differ");
  if (a.KTIP != b.KTIP || a.ICOR != b.ICOR || a.IM != b.IM || a.LNIP != b.LNIP || a.IC7 != b.IC7)
    fault("case codes differ");
  if (std::isnan(a.G) != std::isnan(b.G) || (a.G == 0.0f) != (b.G == 0.0f)) fault("G changes its kind");
  if (!(a.FMOD == b.FMOD && a.FLIST == b.FLIST && a.FINC == b.FINC && a.UNITL == b.UNITL &&
        a.UNIT2 == b.UNIT2 && a.UNITF == b.UNITF && a.LANG == b.LANG))
    fault("a text line differs");
  if (a.ICOD.size() != b.ICOD.size() || a.VNOD.size() != b.VNOD.size()) fault("node arrays differ in size");
  const std::size_t nn = zark::as_size(a.NN);
  const std::size_t ndim = zark::as_size(a.NDIM);
  if (ndim == 0) return;
  for (std::size_t i = 0; i < nn; ++i) {
    if (zero_code_row(a, i)) {
      for (std::size_t j = 0; j < ndim; ++j) {
        if (b.ICOD[i * ndim + j] != 0) fault("a code row summing to 0 came back");
      }
    } else {
      for (std::size_t j = 0; j < ndim; ++j) {
        if (a.ICOD[i * ndim + j] != b.ICOD[i * ndim + j]) fault("a code row differs");
      }
    }
    // Value rows are written only when NRVAL >= 1.
    const bool kept = a.NRVAL >= 1 && !zero_value_row(a, i);
    if (kept == zero_value_row(b, i)) fault("a value row was lost or appeared");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  zark::fuzz::enter_private_directory("comkor");
  zark::fuzz::write_file("COMKOR.DAT", data, size);
  if (node_entries() > kMaxEntries) return -1;

  zark::Model m;
  try {
    zark::read_comkor(m, kUnit);
  } catch (const zark::RunError&) {
    zark::finish_units();
    return 0;  // refused: a bad file ends the run with a report
  }
  zark::Model back;
  try {
    zark::write_comkor(m, kUnit);
    zark::read_comkor(back, kUnit);
  } catch (const zark::RunError& e) {
    std::fprintf(stderr, "%s\n%s", e.report().c_str(), e.detail().c_str());
    fault("the file written does not read back");
  }
  zark::finish_units();
  compare(m, back);
  return 0;
}

// The case load array P: made once, cleared at every case, filled by the
// load groups, the self-weight added.
#include <algorithm>
#include <cstring>

#include "loads/loads.h"
#include "recio/recio.h"

namespace zark {

void allocate_loads(const Model& m, std::vector<float>& P) {
  if (!allocate(P, m.node_entries())) {
    list_write(kConsoleOut, {" ialoc=", std::int32_t{kErrNoMemory}});
    stop_run(" *ZARK: Allocation Error: P");
  }
}

void clear_loads(std::vector<float>& P) { std::fill(P.begin(), P.end(), 0.0f); }

void apply_group(const Model& m, std::vector<float>& P, std::int32_t K1, std::int32_t K2,
                 const std::array<float, 3>& PVAL) {
  const std::size_t ndim = as_size(m.NDIM);
  if (ndim == 0) return;  // P is empty: there is no row to index
  // A group may span millions of nodes. Its rows are one pattern of ndim
  // loads: a strip of kStripRows rows is set once and then copied along the
  // group, which runs at the speed of memory whatever ndim is.
  constexpr std::size_t kStripRows = 1024;
  float* group = &P[static_cast<std::size_t>(K1 - 1) * ndim];
  const std::size_t entries = static_cast<std::size_t>(K2 - K1 + 1) * ndim;
  const std::size_t strip = std::min(entries, kStripRows * ndim);
  for (std::size_t i = 0; i < strip; ++i) group[i] = PVAL[i % ndim];
  for (std::size_t done = strip; done < entries; done += strip) {
    std::memcpy(group + done, group, std::min(strip, entries - done) * sizeof(float));
  }
}

void add_self_weight(const Model& m, const std::vector<float>& GM, std::vector<float>& P) {
  const std::size_t ndim = as_size(m.NDIM);
  if (m.IM == 0 || ndim == 0) return;
  const std::size_t nn = GM.size();
  for (std::size_t k = 0; k < nn; ++k) P[k * ndim + ndim - 1] += GM[k];
}

}  // namespace zark

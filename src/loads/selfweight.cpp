#include <string>

#include "loads/loads.h"
#include "platform/platform.h"
#include "recio/recio.h"

namespace zark {
namespace {

// The group of element e: the first k with e <= LGR(k); -1 when there is none.
int group_of(const Model& m, std::int32_t e) {
  for (int k = 0; k < 5; ++k) {
    if (e <= m.LGR[static_cast<std::size_t>(k)]) return k;
  }
  return -1;
}

[[noreturn]] void no_group(const Model& m, std::int32_t e) {
  // NE and LGR both come from COMKOR.DAT: the stop names that file.
  std::string msg = " *ZARK: ";
  msg += platform::full_path("COMKOR.DAT");
  msg += ": element ";
  msg += std::to_string(e);
  msg += " belongs to no element group (LGR =";
  for (std::int32_t v : m.LGR) {
    msg += ' ';
    msg += std::to_string(v);
  }
  msg += ')';
  stop_run(msg);
}

}  // namespace

void compute_self_weight(const Model& m, std::vector<float>& GM, int unit) {
  Elements el;
  read_topology(m, el, unit);
  read_geometry(m, el, GM, unit);
  const std::int32_t nn = m.NN;
  // The group of e only moves on as e grows (a group whose LGR e has passed
  // is never the first again), so it is looked up again only when e passes
  // the LGR of its group.
  int k = -1;
  std::int32_t group_end = 0;
  for (std::int32_t e = 1; e <= m.NE; ++e) {
    if (k < 0 || e > group_end) {
      k = group_of(m, e);
      if (k < 0) no_group(m, e);
      group_end = m.LGR[static_cast<std::size_t>(k)];
    }
    const std::size_t i = static_cast<std::size_t>(e - 1);
    float w = m.G * 0.5f;
    w = w * m.RO[static_cast<std::size_t>(k)];
    w = w * el.A0[i];
    w = w * el.S0[i];
    // NI is record 2 of nei.unf, NF record 3.
    for (int end = 0; end < 2; ++end) {
      const std::int32_t node = end == 0 ? el.NI[i] : el.NF[i];
      if (node < 1) {
        stop_run(" *ZARK: " + platform::full_path("nei.unf") + ", record " + std::to_string(end + 2) +
                 ": element " + std::to_string(e) + " has the end node " + std::to_string(node) + ", below 1");
      }
      if (node <= nn) GM[static_cast<std::size_t>(node - 1)] += w;
    }
  }
  release_elements(el);
}

}  // namespace zark

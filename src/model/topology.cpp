// nei.unf and x0.unf: the element end nodes, cross-section areas and lengths
// that the self-weight needs. Records not needed are passed over whole.
#include <span>

#include "model/model.h"
#include "recio/recio.h"

namespace zark {

void read_topology(const Model& m, Elements& el, int unit) {
  const std::size_t ne = as_size(m.NE);
  if (!allocate(el.NI, ne) || !allocate(el.NF, ne)) stop_run(" *ZARK: Eroare alocare: NI,NF");
  open_unit(unit, "nei.unf", {Status::Old, Form::Unformatted});
  unf_read(unit, {});
  unf_read(unit, {std::span<std::int32_t>(el.NI)});
  unf_read(unit, {std::span<std::int32_t>(el.NF)});
  close_unit(unit);
}

void read_geometry(const Model& m, Elements& el, std::vector<float>& GM, int unit) {
  const std::size_t ne = as_size(m.NE);
  if (!allocate(el.A0, ne) || !allocate(el.S0, ne) || !allocate(GM, as_size(m.NN))) {
    stop_run(" *ZARK: Allocation Error: A0,S0,GM");
  }
  open_unit(unit, "x0.unf", {Status::Old, Form::Unformatted});
  unf_read(unit, {});
  unf_read(unit, {std::span<float>(el.A0)});
  unf_read(unit, {});
  unf_read(unit, {std::span<float>(el.S0)});
  close_unit(unit);
}

void release_elements(Elements& el) {
  // Releasing memory cannot fail here; the arrays are given back in order.
  el.NI = {};
  el.NF = {};
  el.A0 = {};
  el.S0 = {};
}

}  // namespace zark

// The case report: header, case codes with their words, plastic limit, the
// loaded-node count and the table of loaded nodes.
#include <cstdint>
#include <string>
#include <string_view>

#include "loadinput/loadinput.h"
#include "recio/engine/engine.h"
#include "recio/recio.h"

namespace zark {

void report_case(const Model& m, const Texts& t, std::int32_t ICASE, std::int32_t NLNOD,
                 const std::vector<float>& P) {
  const int u = kListingUnit;
  write_formatted(u, t.case_header, {ICASE});
  write_formatted(u, t.codes_title, {});
  const std::string_view word = t.printing_word[m.KTIP < 0 ? 0 : m.KTIP == 0 ? 1 : 2];
  write_formatted(u, t.printing, {word, m.KTIP});
  write_formatted(u, t.geometry, {m.ICOR == 0 ? t.no_word : t.yes_word, m.ICOR});
  write_formatted(u, t.self_weight, {m.IM == 0 ? t.no_word : t.yes_word, m.IM});
  static const Format kCountLine("(/, A, I<>)");  // an empty line, a text and a number in the width given
  if (m.LNIP != 0) write_formatted(u, kCountLine, {t.plastic_limit, m.LNIP}, {NDIG(m.LNIP)});
  const int d = NDIG(m.NN);
  write_formatted(u, kCountLine, {t.loaded_nodes, NLNOD}, {d});
  static const Format kListingHeader("(T3, A, T<>, A, A)");
  write_formatted(u, kListingHeader,
                  {t.node_word, m.NDIM == 3 ? t.directions_3d : t.directions_2d, unit_text(m.UNITF)}, {d + 7});
  if (m.node_entries() == 0) return;

  // The loaded nodes: one line per node whose loads are not all zero (the
  // sum of their absolute values is not 0; a NaN makes it not 0), with the
  // line format (I<d+3>, T<d+7>, A, T<d+23>, A, :, T<d+40>, A), the node
  // number k and the texts of P(k, 1..NDIM), each the internal write (G14.7)
  // into a text of 24 characters shortened by COMPACT, without its trailing
  // blanks. Millions of lines: the output engine lays them out.
  engine::write_table(u, P, as_size(m.NDIM), {d + 3, {d + 7, d + 23, d + 40}});
}

}  // namespace zark

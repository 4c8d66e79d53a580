// The listing's reports: the common codes of the run, and for every case its
// header, codes with their words, plastic limit, loaded-node count and the
// table of loaded nodes.
#include <cstdint>
#include <string>
#include <string_view>

#include "loadinput/loadinput.h"
#include "recio/engine/engine.h"
#include "recio/recio.h"

namespace zark {
namespace {

// The text of a real number as the reports show it: an internal write under
// `fmt` into 24 characters, shortened by COMPACT, trailing blanks dropped.
std::string compact_text(const Format& fmt, float x) {
  text<24> t;
  write_internal(t.data(), t.size(), fmt, {x});
  COMPACT(t.data(), static_cast<int>(t.size()));
  return std::string(t.trimmed());
}

// A unit as the listing shows it: "(", the unit's name without its trailing
// blanks, then `suffix`: "(kN)", "(m/sec2)".
std::string unit_text(const text<20>& unit, std::string_view suffix = ")") {
  std::string t = "(";
  t += unit.trimmed();
  t += suffix;
  return t;
}

}  // namespace

void write_common_codes(const Model& m, const Texts& t) {
  const int u = kListingUnit;
  static const Format kCases("(//, A, I2)");
  static const Format kPretensioning("(A, 1X, A, /)");
  static const Format kTitle("(A)");
  static const Format kIterations("(/, A, I<>)");
  static const Format kTest("(A, I2, ')')");
  static const Format kTolerance("(A, 1X, A, 2X, A)");
  static const Format kGravity("(/, A, A, A, 1X, A, 2X, A)");
  static const Format kEpsText("(1P, G14.6)");
  static const Format kGText("(G14.7)");
  write_formatted(u, kCases, {t.number_of_cases, m.NCASES});
  write_formatted(u, kPretensioning, {t.pretensioning, m.PRETENS != 0 ? t.answer_yes : t.answer_no});
  write_formatted(u, kTitle, {t.common_codes});
  write_formatted(u, kIterations, {t.iteration_limit, m.LNIT}, {NDIG(m.LNIT)});
  write_formatted(u, kTest, {m.KOD == 0 ? t.test_on_displacements : t.test_on_right_hand_sides, m.KOD});
  write_formatted(u, kTolerance,
                  {t.tolerance, compact_text(kEpsText, m.EPS), unit_text(m.KOD == 0 ? m.UNITL : m.UNITF)});
  if (m.G == 0.0f) return;  // no self-weight, no gravity line (a NaN gets its line)
  const char* axis = m.NDIM == 2 ? "Y" : m.NDIM == 3 ? "Z" : " ";
  write_formatted(u, kGravity,
                  {t.gravity_before_axis, axis, t.gravity_after_axis, compact_text(kGText, m.G),
                   unit_text(m.UNITL, "/sec2)")});
}

void write_case_listing(const Model& m, const Texts& t, std::int32_t ICASE, std::int32_t NLNOD,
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

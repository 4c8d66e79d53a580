// The case report: header, case codes with their words, plastic limit, the
// loaded-node count and the table of loaded nodes.
#include <cstdint>
#include <span>
#include <string>

#include "loadinput/loadinput.h"
#include "recio/engine/engine.h"
#include "recio/recio.h"

namespace zark {
namespace {

// A format held in a 100-character text variable, as the report keeps its
// language-dependent lines.
Format text_format(const char* source) {
  text<100> var(source);
  return Format(var.view());
}

}  // namespace

CaseTexts case_texts(bool LROM) {
  if (LROM) {
    return CaseTexts{
        text_format("(//,'    CAZUL DE INCARCARE NR. ', I2, /, 4X, 24(1H*)/)"),
        text_format("('    CODURILE CAZULUI:')"),
        text_format("('    Cod de tiparire:', 1x, a, '  (KTIP =',I2, ')')"),
        text_format("('    Corecteaza geometria:', 1x, a, '  (ICOR =', i2, ')')"),
        text_format("('    Aduna greutatea proprie la incarcarea de nod:', 1x, a,'  (IM =', i2, ')')"),
        {text<20>("Nimic"), text<20>("Rezultatele cazului"), text<20>("Fiecare iteratie")},
        text<2>("Nu"),
        text<3>("DA "),
        "    Numarul limita de iteratii in domeniul plastic (LNIP)= ",
        "    NUMARUL NODURILOR INCARCATE = ",
        "NOD",
        "INCARCARI IN DIRECTIILE X, Y ",
        "INCARCARI IN DIRECTIILE X, Y, Z ",
    };
  }
  return CaseTexts{
      text_format("(//,'    LOADING CASE NO. ', I2, /, 4X, 18(1H*)/)"),
      text_format("('    CASE CODES:')"),
      text_format("('    Printing Code:', 1x, a, '  (KTIP =',I2, ')')"),
      text_format("('    Correct Geometry:', 1x, a, '  (ICOR =', i2, ')')"),
      text_format("('    Add self-weight to node loading:', 1x, a,'  (IM =', i2, ')')"),
      {text<20>("Nothing"), text<20>("Case Results"), text<20>("Every Iteration")},
      text<2>("NO"),
      text<3>("YES"),
      "    Limit Number of Iterations in Plastic Domain (LNIP)= ",
      "    NUMBER OF LOADED NODES = ",
      "NODE",
      "LOADING IN X, Y DIRECTIONS ",
      "LOADING IN X, Y, Z DIRECTIONS ",
  };
}

void report_case(const Model& m, const CaseTexts& t, std::int32_t ICASE, std::int32_t NLNOD,
                 const std::vector<float>& P) {
  const int u = kListingUnit;
  write_formatted(u, t.header, {ICASE});
  write_formatted(u, t.codes_title, {});
  const text<20>& word = t.printing_word[m.KTIP < 0 ? 0 : m.KTIP == 0 ? 1 : 2];
  write_formatted(u, t.printing, {word.trimmed(), m.KTIP});
  auto yes_no = [&t](std::int32_t code) -> FmtItem {
    if (code == 0) return FmtItem(t.no_word);
    return FmtItem(t.yes_word);
  };
  write_formatted(u, t.geometry, {yes_no(m.ICOR), m.ICOR});
  write_formatted(u, t.self_weight, {yes_no(m.IM), m.IM});
  if (m.LNIP != 0) {
    write_formatted(u, Format("(/, A, I<>)", {NDIG(m.LNIP)}), {t.plastic_limit, m.LNIP});
  }
  const int d = NDIG(m.NN);
  write_formatted(u, Format("(/, A, I<>)", {d}), {t.loaded_nodes, NLNOD});
  std::string unit_text = "(";
  unit_text += m.UNITF.trimmed();
  unit_text += ")";
  write_formatted(u, Format("(T3, A, T<>, A, A)", {d + 7}),
                  {t.node_word, m.NDIM == 3 ? t.directions_3d : t.directions_2d, unit_text});
  if (m.NN <= 0 || m.NDIM <= 0) return;

  // The loaded nodes: one line per node whose loads are not all zero (the
  // sum of their absolute values is not 0; a NaN makes it not 0), with the
  // line format (I<d+3>, T<d+7>, A, T<d+23>, A, :, T<d+40>, A), the node
  // number k and the texts of P(k, 1..NDIM), each the internal write (G14.7)
  // into a text of 24 characters shortened by COMPACT, without its trailing
  // blanks. Millions of lines: the output engine lays them out.
  engine::write_table(u, P, static_cast<std::size_t>(m.NDIM), {d + 3, {d + 7, d + 23, d + 40}});
}

}  // namespace zark

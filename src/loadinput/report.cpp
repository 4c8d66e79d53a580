// The case report: header, case codes with their words, plastic limit, the
// loaded-node count and the table of loaded nodes.
#include <cmath>
#include <string>

#include "loadinput/loadinput.h"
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
  std::string unit_text = "(" + std::string(m.UNITF.trimmed()) + ")";
  write_formatted(u, Format("(T3, A, T<>, A, A)", {d + 7}),
                  {t.node_word, m.NDIM == 3 ? t.directions_3d : t.directions_2d, unit_text});
  if (m.NN <= 0 || m.NDIM <= 0) return;

  // The loaded nodes: every node whose loads are not all zero (a NaN is listed).
  const Format line("(I<>, T<>, A, T<>, A, :, T<>, A)", {d + 3, d + 7, d + 23, d + 40});
  const Format value("(G14.7)");
  const std::size_t ndim = static_cast<std::size_t>(m.NDIM);
  std::array<text<24>, 3> VTXT;
  for (std::int32_t k = 1; k <= m.NN; ++k) {
    const float* row = &P[static_cast<std::size_t>(k - 1) * ndim];
    float sum = 0.0f;
    for (std::size_t j = 0; j < ndim; ++j) sum += std::fabs(row[j]);
    if (sum == 0.0f) continue;
    FmtItem items[4] = {k, 0, 0, 0};
    for (std::size_t j = 0; j < ndim; ++j) {
      write_internal(VTXT[j].data(), VTXT[j].size(), value, {row[j]});
      COMPACT(VTXT[j].data(), static_cast<int>(VTXT[j].size()));
      items[j + 1] = FmtItem(VTXT[j].trimmed());
    }
    write_formatted(u, line, std::span<const FmtItem>(items, ndim + 1));
  }
}

}  // namespace zark

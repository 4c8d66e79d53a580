// The loading file's global section and the common-codes report.
#include <string>

#include "loadinput/loadinput.h"
#include "recio/recio.h"

namespace zark {
namespace {

// "(" + unit name without its trailing blanks + suffix.
std::string unit_text(const text<20>& unit, const char* suffix) {
  std::string t = "(";
  t += unit.trimmed();
  t += suffix;
  return t;
}

// The text of a real number as the reports show it: an internal write under
// `fmt` into 24 characters, shortened by COMPACT, trailing blanks dropped.
std::string compact_text(const Format& fmt, float x) {
  text<24> t;
  write_internal(t.data(), t.size(), fmt, {x});
  COMPACT(t.data(), static_cast<int>(t.size()));
  return std::string(t.trimmed());
}

void write_report(const Model& m, bool LROM) {
  const int u = kListingUnit;
  write_formatted(u, Format("(//, A, I2)"),
                  {LROM ? "   NUMARUL CAZURILOR DE INCARCARE = " : "   NUMBER OF LOADING CASES = ", m.NCASES});
  const char* answer = m.PRETENS != 0 ? (LROM ? "DA" : "YES") : (LROM ? "NU" : "NO");
  write_formatted(u, Format("(A, 1X, A, /)"),
                  {LROM ? "   Calcul la pretensionare:" : "   Pretensioning Analysis:", answer});
  write_formatted(u, Format("(A)"), {LROM ? "   CODURI COMUNE:" : "   COMMON CODES:"});
  static const Format kIterations("(/, A, I<>)");
  write_formatted(u, kIterations,
                  {LROM ? "   Numarul limita de iteratii: LNIT = " : "   Limit number of iterations: LNIT = ",
                   m.LNIT},
                  {NDIG(m.LNIT)});
  const char* tolerance;
  if (m.KOD == 0) {
    tolerance = LROM ? "   Testeaza toleranta asupra: Deplasarilor.  (KOD="
                     : "   Test tolerance on: Displacements.  (KOD=";
  } else {
    tolerance = LROM ? "   Testeaza toleranta asupra: Termenilor liberi.  (KOD="
                     : "   Test tolerance on: Right-Hand Sides.  (KOD=";
  }
  write_formatted(u, Format("(A, I2, A)"), {tolerance, m.KOD, ")"});
  std::string eps_unit = unit_text(m.KOD == 0 ? m.UNITL : m.UNITF, ")");
  write_formatted(u, Format("(A, 1X, A, 2X, A)"),
                  {LROM ? "   Toleranta pentru incheierea iteratiei: EPS =" : "   Tolerance for iteration ending: EPS =",
                   compact_text(Format("(1P, G14.6)"), m.EPS), eps_unit});
  if (m.G == 0.0f) return;  // no self-weight, no gravity line (a NaN gets its line)
  const char* axis = m.NDIM == 2 ? "Y" : m.NDIM == 3 ? "Z" : " ";
  std::string g_text = compact_text(Format("(G14.7)"), m.G);
  std::string g_unit = unit_text(m.UNITL, "/sec2)");
  if (LROM) {
    write_formatted(u, Format("(/, A, 1X, A, A, 1X, A, 2X, A)"),
                    {"   Acceleratia gravitatiei (proiectia", axis, "): G =", g_text, g_unit});
  } else {
    write_formatted(u, Format("(/, A, A, 1X, A, 1X, A, 2X, A)"),
                    {"   Gravity Acceleration (", axis, "projection): G =", g_text, g_unit});
  }
}

}  // namespace

void read_global_section(Model& m, bool LROM) {
  const int u = kLoadingUnit;
  // Comment lines "//..." before the title line; the title line is dropped too.
  text<80> line;
  do {
    read_line_A(u, line.data(), line.size());
  } while (line[0] == '/' && line[1] == '/');
  list_read(u, {m.NCASES, m.PRETENS, m.G});
  read_line_A(u, line.data(), line.size());
  list_read(u, {m.LNIT, m.EPS, m.KOD});
  read_line_A(u, line.data(), line.size());
  write_report(m, LROM);
}

}  // namespace zark

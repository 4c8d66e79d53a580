// The loading file's global section and the common-codes report.
#include <string>

#include "loadinput/loadinput.h"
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

void write_report(const Model& m, const Texts& t) {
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

}  // namespace

std::string unit_text(const text<20>& unit, std::string_view suffix) {
  std::string t = "(";
  t += unit.trimmed();
  t += suffix;
  return t;
}

void read_global_section(Model& m, const Texts& t) {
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
  write_report(m, t);
}

}  // namespace zark

// The loading file's global section: comment lines, the title line, and
// global records cut short by a slash, whose missing codes keep the values
// of COMKOR.DAT in the report and in the COMKOR.DAT written at the end.

#include <gtest/gtest.h>

#include "e2e/fixtures.h"
#include "e2e/harness.h"

namespace zark::e2e {
namespace {

// nei.unf and x0.unf of a model without elements, for a G that is not 0.
void write_no_elements(const Sandbox& sb) {
  sb.write("nei.unf", UnfFile().record("").record("").record("").bytes());
  sb.write("x0.unf", UnfFile().record("").record("").record("").record("").bytes());
}

TEST(GlobalSection, SlashKeepsTheCodesOfComkor) {
  Sandbox sb;
  Comkor c;
  c.global = "5 0.5 1 1 1 -2.5";  // LNIT EPS KOD NCASES PRETENS G
  // "//" alone is a comment line; "/x" is the title line.
  write_model(sb, c, crlf({"// frame F1", "//", "/x", "1, 0, /", "NCASES PRETENS G", "7 /", "LNIT EPS KOD",
                           "0 0 0 0", "END"}));
  write_no_elements(sb);  // G stays -2.5, so the self-weight step runs
  RunResult r = sb.run({"frame.inc"}, "");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(mask_clock(sb.read("frame.lst")),
            kBanner +
                crlf({"", "", "   NUMBER OF LOADING CASES =  1", "   Pretensioning Analysis: NO", "",
                      "   COMMON CODES:", "", "   Limit number of iterations: LNIT = 7",
                      "   Test tolerance on: Right-Hand Sides.  (KOD= 1)",
                      "   Tolerance for iteration ending: EPS = 0.5  (kN)", "",
                      "   Gravity Acceleration (Y projection): G = -2.5  (m/sec2)"}) +
                case_head_en(" 1") + crlf({"", "    NUMBER OF LOADED NODES = 0", kTable2D}) + listing_end(Lang::En));
  const std::string comkor = sb.read("COMKOR.DAT");
  EXPECT_NE(comkor.find(crlf({"           7  0.5000000               1           1           0  -2.500000    "})),
            std::string::npos)
      << comkor;
}

// Pretensioning on, in English, in a space model: the answer "YES" and the
// gravity line along Z.
TEST(GlobalSection, PretensioningAndGravityAlongZ) {
  Sandbox sb;
  Comkor c;
  c.counts = "5 0 0 0 3 0 0";
  write_model(sb, c, loading_file("0 1 9.81", "10 0.001 0", ""));
  write_no_elements(sb);
  RunResult r = sb.run({"frame.inc"}, "");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(mask_clock(sb.read("frame.lst")),
            kBanner +
                crlf({"", "", "   NUMBER OF LOADING CASES =  0", "   Pretensioning Analysis: YES", "",
                      "   COMMON CODES:", "", "   Limit number of iterations: LNIT = 10",
                      "   Test tolerance on: Displacements.  (KOD= 0)",
                      "   Tolerance for iteration ending: EPS = 1.E-03  (m)", "",
                      "   Gravity Acceleration (Z projection): G = 9.81  (m/sec2)"}) +
                listing_end(Lang::En));
}

}  // namespace
}  // namespace zark::e2e

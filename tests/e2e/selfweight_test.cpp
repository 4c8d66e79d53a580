// Self-weight: the half-weights of the elements lumped into their end nodes
// from nei.unf and x0.unf, and added to the cases whose IM is not 0.

#include <gtest/gtest.h>

#include "e2e/fixtures.h"
#include "e2e/harness.h"

namespace zark::e2e {
namespace {

// One element from node 1 to node 2, G = -10, RO(1) = 2, A0 = 0.5, S0 = 4:
// w = -10 * 0.5 * 2 * 0.5 * 4 = -20 on both nodes, along Z in a model of
// three directions; Romanian texts.
TEST(SelfWeight, OneElementInThreeDirections) {
  Sandbox sb;
  Comkor c;
  c.counts = "2 0 0 1 3 0 0";
  c.RO = "2 0 0 0 0";
  c.LGR = "1 0 0 0 0";
  c.LANG = "Romana";
  write_model(sb, c, loading_file("1 0 -10.", "10 0.001 0", crlf({"0 0 1 0", "END"})));
  sb.write("nei.unf", UnfFile().record("").record(ints({1})).record(ints({2})).bytes());
  sb.write("x0.unf", UnfFile().record("").record(floats({0.5f})).record("").record(floats({4})).bytes());
  RunResult r = sb.run({"frame.inc"}, "");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(sb.read("1.unf"), crlf({"           0           0           1           0  0.0000000E+00  0.0000000E+00",
                                    "  -20.00000      0.0000000E+00  0.0000000E+00  -20.00000    "}));
  // Nodes that only the self-weight loads are listed; NLNOD counts groups only.
  EXPECT_EQ(mask_clock(sb.read("frame.lst")),
            kBanner +
                crlf({"", "", "   NUMARUL CAZURILOR DE INCARCARE =  1", "   Calcul la pretensionare: NU", "",
                      "   CODURI COMUNE:", "", "   Numarul limita de iteratii: LNIT = 10",
                      "   Testeaza toleranta asupra: Deplasarilor.  (KOD= 0)",
                      "   Toleranta pentru incheierea iteratiei: EPS = 1.E-03  (m)", "",
                      "   Acceleratia gravitatiei (proiectia Z): G = -10.  (m/sec2)"}) +
                crlf({"", "", "    CAZUL DE INCARCARE NR.  1", "    ************************", "",
                      "    CODURILE CAZULUI:", "    Cod de tiparire: Rezultatele cazului  (KTIP = 0)",
                      "    Corecteaza geometria: Nu  (ICOR = 0)",
                      "    Aduna greutatea proprie la incarcarea de nod: DA   (IM = 1)", "",
                      "    NUMARUL NODURILOR INCARCATE = 0", "  NOD  INCARCARI IN DIRECTIILE X, Y, Z (kN)",
                      "   1   0.              0.               -20.",
                      "   2   0.              0.               -20."}) +
                listing_end(Lang::Ro));
}

// Five elements in two groups, LGR = (3, 5): elements 1 to 3 take RO(1) =
// 0.5, elements 4 and 5 RO(2) = 2. With G = -8:
//   e1 (1-2), e2 (2-3), e3 (3-5): -8 * 0.5 * 0.5 * 1 * 2 = -4 at each end
//   e4 (4-6): -8 * 0.5 * 2 * 0.5 * 4 = -16;  e5 (4-4): -8 * 0.5 * 2 * 0.25 * 4 = -8, twice
// Nodes 5 and 6 are supports (above NN = 4): their halves are dropped.
// GM = (-4, -8, -8, -32). The records of nei.unf and x0.unf come in
// subrecords, with extra values and records that are passed over.
TEST(SelfWeight, GroupsSupportsSubrecordsAndCases) {
  Sandbox sb;
  Comkor c;
  c.counts = "4 0 0 5 2 0 0";
  c.RO = "0.5 2 0 0 0";
  c.LGR = "3 5 0 0 0";
  std::string cases = crlf({"0 0 1 0", "END",                         //
                            "0 0 -1 0", "2 3 1. -10.", "END",         //
                            "0 0 0 0", "1 0 0. 5.", "END"});
  write_model(sb, c, loading_file("3 0 -8.", "10 0.001 0", cases));
  sb.write("nei.unf", UnfFile()
                          .record(ints({4, 5, 99}), {4, 8})
                          .record(ints({1, 2, 3, 4, 4}), {8, 12})
                          .record(ints({2, 3, 5, 6, 4}), {4, 8, 8})
                          .record(ints({7}))
                          .bytes());
  sb.write("x0.unf", UnfFile()
                         .record(floats({1, 2, 3}))
                         .record(floats({1, 1, 1, 0.5f, 0.25f, 9, 9}))
                         .record(floats({5, 6, 7, 8, 9, 10, 11}), {12, 16})
                         .record(floats({2, 2, 2, 4, 4}), {12, 8})
                         .bytes());
  RunResult r = sb.run({"frame.inc"}, "");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");

  const std::string zeros5 = "  0.0000000E+00  0.0000000E+00  0.0000000E+00  0.0000000E+00  0.0000000E+00";
  EXPECT_EQ(sb.read("1.unf"), crlf({"           0           0           1           0  0.0000000E+00  -4.000000    ",
                                    "  0.0000000E+00  -8.000000      0.0000000E+00  -8.000000      0.0000000E+00",
                                    "  -32.00000    "}));
  // IM = -1 adds the self-weight too, after the groups.
  EXPECT_EQ(sb.read("2.unf"), crlf({"           0           0          -1           0  0.0000000E+00  -4.000000    ",
                                    "   1.000000      -18.00000       1.000000      -18.00000      0.0000000E+00",
                                    "  -32.00000    "}));
  EXPECT_EQ(sb.read("3.unf"), crlf({"           0           0           0           0  0.0000000E+00   5.000000    ",
                                    zeros5, "  0.0000000E+00"}));
  EXPECT_EQ(mask_clock(sb.read("frame.lst")),
            kBanner + plain_common_report(" 3") +
                crlf({"", "   Gravity Acceleration (Y projection): G = -8.  (m/sec2)"}) +
                case_head_en(" 1", "    Printing Code: Case Results  (KTIP = 0)",
                             "    Add self-weight to node loading: YES  (IM = 1)") +
                crlf({"", "    NUMBER OF LOADED NODES = 0", kTable2D, "   1   0.              -4.",
                      "   2   0.              -8.", "   3   0.              -8.", "   4   0.              -32."}) +
                case_head_en(" 2", "    Printing Code: Case Results  (KTIP = 0)",
                             "    Add self-weight to node loading: YES  (IM =-1)") +
                crlf({"", "    NUMBER OF LOADED NODES = 2", kTable2D, "   1   0.              -4.",
                      "   2   1.              -18.", "   3   1.              -18.", "   4   0.              -32."}) +
                case_head_en(" 3") + crlf({"", "    NUMBER OF LOADED NODES = 1", kTable2D, "   1   0.              5."}) +
                listing_end(Lang::En));
}

// A model of one direction: gravity acts along it, the gravity line has a
// blank for its axis letter, and the table keeps the plane header with one
// load per line. One element from node 1 to node 3: w = -4 * 0.5 * 2 * 0.5 * 2
// = -4 at both ends; node 2 carries only its group's load.
TEST(SelfWeight, OneDirection) {
  Sandbox sb;
  Comkor c;
  c.counts = "3 0 0 1 1 0 0";
  c.RO = "2 0 0 0 0";
  c.LGR = "1 0 0 0 0";
  write_model(sb, c, loading_file("1 0 -4.", "10 0.001 0", crlf({"0 0 1 0", "2 0 5.", "END"})));
  sb.write("nei.unf", UnfFile().record("").record(ints({1})).record(ints({3})).bytes());
  sb.write("x0.unf", UnfFile().record("").record(floats({0.5f})).record("").record(floats({2})).bytes());
  RunResult r = sb.run({"frame.inc"}, "");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(sb.read("1.unf"), crlf({"           0           0           1           0  -4.000000       5.000000    ",
                                    "  -4.000000    "}));
  EXPECT_EQ(mask_clock(sb.read("frame.lst")),
            kBanner + plain_common_report(" 1") +
                crlf({"", "   Gravity Acceleration (  projection): G = -4.  (m/sec2)"}) +
                case_head_en(" 1", "    Printing Code: Case Results  (KTIP = 0)",
                             "    Add self-weight to node loading: YES  (IM = 1)") +
                crlf({"", "    NUMBER OF LOADED NODES = 1", kTable2D, "   1   -4.", "   2   5.", "   3   -4."}) +
                listing_end(Lang::En));
}

// Models the self-weight refuses, before the first case: an end node below 1,
// an element above every LGR entry. A stop of one line, exit status 1.
TEST(SelfWeight, RefusedModels) {
  struct Refused {
    const char* name;
    const char* counts;
    const char* LGR;
    std::string NI, NF;
    std::vector<std::string> words;
  };
  const Refused cases[] = {
      {"end node 0", "4 0 0 3 2 0 0", "3 0 0 0 0", ints({1, 2, 0}), ints({2, 3, 4}), {"nei.unf", "element 3", "0"}},
      {"element above LGR", "4 0 0 5 2 0 0", "3 4 0 0 0", ints({1, 2, 3, 4, 1}), ints({2, 3, 4, 1, 3}),
       {"element 5", "LGR"}},
  };
  for (const Refused& t : cases) {
    SCOPED_TRACE(t.name);
    Sandbox sb;
    Comkor c;
    c.counts = t.counts;
    c.RO = "1 1 0 0 0";
    c.LGR = t.LGR;
    write_model(sb, c, loading_file("1 0 -8.", "10 0.001 0", crlf({"0 0 1 0", "END"})));
    sb.write("nei.unf", UnfFile().record("").record(t.NI).record(t.NF).bytes());
    sb.write("x0.unf", UnfFile().record("").record(floats({1, 1, 1, 1, 1})).record("").record(floats({1, 1, 1, 1, 1})).bytes());
    RunResult r = sb.run({"frame.inc"}, "");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(mask_clock(r.out), kStarted + kBanner);
    ASSERT_GE(r.err.size(), 2u);
    EXPECT_EQ(r.err.find("\r\n"), r.err.size() - 2) << "one line: " << r.err;
    EXPECT_EQ(r.err.substr(0, 7), " *ZARK:");
    for (const std::string& w : t.words) EXPECT_TRUE(has_word(r.err, w)) << "'" << w << "' in: " << r.err;
    EXPECT_EQ(mask_clock(sb.read("frame.lst")),
              kBanner + plain_common_report(" 1") +
                  crlf({"", "   Gravity Acceleration (Y projection): G = -8.  (m/sec2)"}));
    EXPECT_FALSE(sb.exists("1.unf"));
    EXPECT_FALSE(sb.exists("kor32.pst"));
  }
}

}  // namespace
}  // namespace zark::e2e

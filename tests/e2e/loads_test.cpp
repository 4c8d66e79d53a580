// The load groups of the case sections on their way to the case files and the
// case reports: one group from the loading file to the file and the table;
// overlapping groups; a group over two records; nulls, repeat counts and
// slashes; rejected groups and left-off cases; no free nodes; three
// directions with node numbers of three digits; a loaded-node count too wide
// for its field. No self-weight here (G = 0, and no nei.unf or x0.unf).

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "e2e/fixtures.h"
#include "e2e/harness.h"

namespace zark::e2e {
namespace {

struct LoadsCase {
  const char* name;
  const char* counts;  // COMKOR.DAT record 1
  const char* ncases;  // NCASES in the loading file, and as I2 shows it
  std::string cases;   // the case sections
  std::map<std::string, std::string> files;  // every *.unf after the run
  std::string messages;  // console text between the start and the end banner
  std::string report;    // listing text between the common report and the end banner
  std::map<std::string, std::string> older;  // case files left by an earlier run
};

std::string rejected(const char* k1, const char* k2) {
  return crlf({"", "", std::string("  *** LOADING SPECIFICATION ERROR IN NODES K1 =") + k1 + ", K2 = " + k2,
               "  THIS GROUP IS IGNORED.", "  * IT MUST THAT  0 < K1 <= K2, and K1, K2 <= NO. OF FREE NODES."});
}

std::string left_off(const char* icase) {
  return crlf({"", std::string("  ** LOADING CASE NO. ") + icase + " IS LEFT OFF"});
}

const std::string kOne = "   1.000000    ", kTwo = "   2.000000    ", kThree = "   3.000000    ";

// 120 nodes in three directions: nodes 99 to 101 carry (1, 2, 3), node 120
// carries (-0.5, 0, 1500).
std::vector<std::string> fields_120x3() {
  std::vector<std::string> f(360, kZero);
  for (int node : {99, 100, 101}) {
    f[(node - 1) * 3] = kOne;
    f[(node - 1) * 3 + 1] = kTwo;
    f[(node - 1) * 3 + 2] = kThree;
  }
  f[119 * 3] = " -0.5000000    ";
  f[119 * 3 + 2] = "   1500.000    ";
  return f;
}

std::vector<std::string> repeat_pairs(const std::string& a, const std::string& b, int n) {
  std::vector<std::string> f;
  for (int i = 0; i < n; ++i) {
    f.push_back(a);
    f.push_back(b);
  }
  return f;
}

TEST(Loads, GroupsToCaseFilesAndReports) {
  const std::string zeros5 = "  0.0000000E+00  0.0000000E+00  0.0000000E+00  0.0000000E+00  0.0000000E+00";
  const LoadsCase cases[] = {
      // The road of one group: 3, 5, 0., -10. loads nodes 3 to 5.
      {"one load group",
       "5 0 0 0 2 0 0",
       " 1",
       crlf({"0 0 0 0", "3, 5, 0., -10.", "END"}),
       {{"1.unf", crlf({"           0           0           0           0  0.0000000E+00  0.0000000E+00",
                        "  0.0000000E+00  0.0000000E+00  0.0000000E+00  -10.00000      0.0000000E+00",
                        "  -10.00000      0.0000000E+00  -10.00000    "})}},
       "",
       case_head_en(" 1") + crlf({"", "    NUMBER OF LOADED NODES = 3", kTable2D, "   3   0.              -10.",
                          "   4   0.              -10.", "   5   0.              -10."}),
       {}},
      // The later group wins on shared nodes, which are counted twice. IM = 1
      // without self-weight in the run leaves P as the groups made it.
      {"overlapping groups",
       "5 0 0 0 2 0 0",
       " 1",
       crlf({"0 0 1 0", "1 4 1. 2.", "3 5 7. 8.", "END"}),
       {{"1.unf", crlf({"           0           0           1           0   1.000000       2.000000    ",
                        "   1.000000       2.000000       7.000000       8.000000       7.000000    ",
                        "   8.000000       7.000000       8.000000    "})}},
       "",
       case_head_en(" 1", "    Printing Code: Case Results  (KTIP = 0)",
            "    Add self-weight to node loading: YES  (IM = 1)") +
           crlf({"", "    NUMBER OF LOADED NODES = 7", kTable2D, "   1   1.              2.",
                 "   2   1.              2.", "   3   7.              8.", "   4   7.              8.",
                 "   5   7.              8."}),
       {}},
      // "2 0" then its loads on the next record: node 2 alone. A null keeps
      // the previous group's value, a slash keeps the rest, 2*0.25 is two
      // values; the next case starts with zero loads again.
      {"group over two records, nulls, repeat counts, slashes",
       "5 0 0 0 2 0 0",
       " 2",
       crlf({"0 0 0 0", "2 0", "  4.5 -1.5", "4 , 5 , , 9.", "1 0 7. /", "3 3 2*0.25", "END",  //
             "0 0 0 0", "5 0 3. /", "END"}),
       {{"1.unf", crlf({"           0           0           0           0   7.000000       9.000000    ",
                        "   4.500000      -1.500000      0.2500000      0.2500000       4.500000    ",
                        "   9.000000       4.500000       9.000000    "})},
        {"2.unf", crlf({"           0           0           0           0  0.0000000E+00  0.0000000E+00", zeros5,
                        "  0.0000000E+00   3.000000      0.0000000E+00"})}},
       "",
       case_head_en(" 1") + crlf({"", "    NUMBER OF LOADED NODES = 5", kTable2D, "   1   7.              9.",
                          "   2   4.5             -1.5", "   3   0.25            0.25",
                          "   4   4.5             9.", "   5   4.5             9."}) +
           case_head_en(" 2") + crlf({"", "    NUMBER OF LOADED NODES = 1", kTable2D, "   5   3.              0."}),
       {}},
      // K1 and K2 carry over from one case to the next: the nulls of case 2
      // take nodes 2 to 3 from case 1's last group, while its loads start at 0
      // again (the slash leaves Y at 0).
      {"K1 and K2 carried into the next case",
       "5 0 0 0 2 0 0",
       " 2",
       crlf({"0 0 0 0", "4 5 1. 1.", "2 3 6. 6.", "END",  //
             "0 0 0 0", ",, 7. /", "END"}),
       {{"1.unf", case_file({0, 0, 0, 0}, {kZero, kZero, "   6.000000    ", "   6.000000    ", "   6.000000    ",
                                           "   6.000000    ", kOne, kOne, kOne, kOne})},
        {"2.unf", case_file({0, 0, 0, 0}, {kZero, kZero, "   7.000000    ", kZero, "   7.000000    ", kZero, kZero,
                                           kZero, kZero, kZero})}},
       "",
       case_head_en(" 1") + crlf({"", "    NUMBER OF LOADED NODES = 4", kTable2D, "   2   6.              6.",
                          "   3   6.              6.", "   4   1.              1.", "   5   1.              1."}) +
           case_head_en(" 2") + crlf({"", "    NUMBER OF LOADED NODES = 2", kTable2D, "   2   7.              0.",
                                      "   3   7.              0."}),
       {}},
      // K1 and K2 are 0 before the first group of the run, so "2*" (two
      // nulls) gives the group 0, 0. One rejected group leaves a case off even
      // with accepted ones; an older file of a left-off case stays.
      {"rejected groups leave cases off",
       "5 0 0 0 2 0 0",
       " 2",
       crlf({"0 0 0 0", "2* 1. 1.", "END",  //
             "0 0 0 0", "12 3 1. 1.", "2 7 1. 1.", "1 1 5. 5.", "END"}),
       {{"1.unf", crlf({"from an earlier run"})}},
       rejected("0", "0") + left_off("1") + rejected("12", "3") + rejected("2", "7") + left_off("2"),
       left_off("1") + left_off("2"),
       {{"1.unf", crlf({"from an earlier run"})}}},
      // 18 loaded nodes of a model with 9: one column for the count.
      {"loaded-node count beyond its field",
       "9 0 0 0 2 0 0",
       " 1",
       crlf({"0 0 0 0", "1 9 1. 0.", "1 9 0. 2.", "END"}),
       {{"1.unf", case_file({0, 0, 0, 0}, repeat_pairs(kZero, kTwo, 9))}},
       "",
       case_head_en(" 1") + crlf({"", "    NUMBER OF LOADED NODES = *", kTable2D, "   1   0.              2.",
                          "   2   0.              2.", "   3   0.              2.", "   4   0.              2.",
                          "   5   0.              2.", "   6   0.              2.", "   7   0.              2.",
                          "   8   0.              2.", "   9   0.              2."}),
       {}},
      {"no free nodes",
       "0 0 0 0 2 0 0",
       " 1",
       crlf({"1 0 0 0", "END"}),
       {{"1.unf", crlf({"           1           0           0           0"})}},
       "",
       case_head_en(" 1", "    Printing Code: Every Iteration  (KTIP = 1)") +
           crlf({"", "    NUMBER OF LOADED NODES = 0", kTable2D}),
       {}},
      // NN = 120: node numbers in columns 1 to 6, loads from columns 10, 26
      // and 43, the direction text from column 10.
      {"three directions, 120 nodes",
       "120 0 0 0 3 0 0",
       " 1",
       crlf({"0 0 0 0", "99 101 1. 2. 3.", "120 0 -0.5 0 1500.", "END"}),
       {{"1.unf", case_file({0, 0, 0, 0}, fields_120x3())}},
       "",
       case_head_en(" 1") + crlf({"", "    NUMBER OF LOADED NODES =   4", "  NODE   LOADING IN X, Y, Z DIRECTIONS (kN)",
                          "    99   1.              2.               3.",
                          "   100   1.              2.               3.",
                          "   101   1.              2.               3.",
                          "   120   -0.5            0.               1500."}),
       {}},
  };
  for (const LoadsCase& c : cases) {
    SCOPED_TRACE(c.name);
    Sandbox sb;
    Comkor model;
    model.counts = c.counts;
    write_model(sb, model, loading_file(std::string(c.ncases) + " 0 0.", "10 0.001 0", c.cases));
    for (const auto& [name, bytes] : c.older) sb.write(name, bytes);
    RunResult r = sb.run({"frame.inc"}, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(mask_clock(r.out), kStarted + kBanner + c.messages + console_end(Lang::En));
    EXPECT_EQ(mask_clock(sb.read("frame.lst")),
              kBanner + plain_common_report(c.ncases) + c.report + listing_end(Lang::En));
    std::vector<std::string> unf, expected_unf;
    for (const std::string& name : sb.list()) {
      if (name.ends_with(".unf")) unf.push_back(name);
    }
    for (const auto& [name, bytes] : c.files) {
      expected_unf.push_back(name);
      EXPECT_EQ(sb.read(name), bytes) << name;
    }
    std::sort(expected_unf.begin(), expected_unf.end());
    EXPECT_EQ(unf, expected_unf);
  }
}

}  // namespace
}  // namespace zark::e2e

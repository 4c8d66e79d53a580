// Whole runs compared byte for byte: console, listing, COMKOR.DAT, case files
// and kor32.pst, in English and in Romanian; a loading file without cases;
// case numbers of three digits.

#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <filesystem>

#include "e2e/fixtures.h"
#include "e2e/harness.h"

namespace zark::e2e {
namespace {

// A plane frame of 5 free nodes and 4 elements; the supports are nodes 6 and
// 7. Every element weighs G * 0.5 * RO * A0 * S0 = -9.81 * 0.5 * 2 * 0.5 * 4
// = -19.62 at each end (products by powers of two, so exact in float32):
// GM = (-19.62, -39.24, -39.24, -19.62, 0); the halves at 6 and 7 go to the
// supports.
//
// Four cases: 1 with the self-weight and one group; 2 with IM = -1, two groups
// and a plastic limit; 3 without loads; 4 with two rejected groups, left off.
void write_frame(const Sandbox& sb, const char* lang, const char* first_record, const char* second_record) {
  Comkor c;
  c.counts = "5 2 1 4 2 6 7";
  c.rows = crlf({"4 1 1", "1 1 0", "3 0.5 -0.25"});  // stored in descending order
  c.status = "11 12 13 14 3";
  c.PG1 = "2.1E8 0 0 0 0";
  c.PG2 = "0.0025 0 0 0 0";
  c.RO = "2 0 0 0 0";
  c.LGR = "4 0 0 0 0";
  c.IR7 = "77";
  c.case_codes = "9 8 7 6 1.5 2.5 99";
  c.LANG = lang;
  std::string cases = crlf({
      "-1 0 1 0", "3 5 0. -10.", "END OF CASE 1",     //
      "5 1 -1 25", "1 2 1.5 2.5", "2 0 0. 4.", "END",  //
      "0 0 0 0", "END",                               //
      "0 1 0 0", "4 2 1. 1.", "0 0 1. 1.", "5 0 2. 2.", "END"});
  std::string inc = crlf({"// Frame F1: self-weight and point loads", "// units: m, kN"}) +
                    loading_file(first_record, second_record, cases);
  write_model(sb, c, inc);
  sb.write("frame.lst", crlf({"OLD LISTING LINE"}));
  sb.write("nei.unf", UnfFile().record(ints({5, 4})).record(ints({1, 2, 3, 4})).record(ints({2, 3, 6, 7})).bytes());
  sb.write("x0.unf", UnfFile()
                         .record(floats({0, 0}))
                         .record(floats({0.5f, 0.5f, 0.5f, 0.5f}))
                         .record("")
                         .record(floats({4, 4, 4, 4}))
                         .bytes());
  sb.write("3.unf", crlf({"an older, longer case file", "2", "3", "4", "5", "6", "7", "8"}));
  sb.write("4.unf", crlf({"an older case file"}));
  sb.write("kor32.pst", crlf({"           0         ZARK"}));
}

const std::string kCase1File = crlf({
    "          -1           0           1           0  0.0000000E+00  -19.62000    ",
    "  0.0000000E+00  -39.24000      0.0000000E+00  -49.24000      0.0000000E+00",
    "  -29.62000      0.0000000E+00  -10.00000    "});
const std::string kCase2File = crlf({
    "           5           1          -1          25   1.500000      -17.12000    ",
    "  0.0000000E+00  -35.24000      0.0000000E+00  -39.24000      0.0000000E+00",
    "  -19.62000      0.0000000E+00  0.0000000E+00"});
const std::string kCase3File = crlf({
    "           0           0           0           0  0.0000000E+00  0.0000000E+00",
    "  0.0000000E+00  0.0000000E+00  0.0000000E+00  0.0000000E+00  0.0000000E+00",
    "  0.0000000E+00  0.0000000E+00  0.0000000E+00"});

// The node tables of cases 1 and 2 (the same in both languages).
const std::string kCase1Nodes = crlf({
    "   1   0.              -19.62",
    "   2   0.              -39.24",
    "   3   0.              -49.24",
    "   4   0.              -29.62",
    "   5   0.              -10."});
const std::string kCase2Nodes = crlf({
    "   1   1.5             -17.12",
    "   2   0.              -35.24",
    "   3   0.              -39.24",
    "   4   0.              -19.62"});

void expect_case_files(const Sandbox& sb) {
  EXPECT_EQ(sb.read("1.unf"), kCase1File);
  EXPECT_EQ(sb.read("2.unf"), kCase2File);
  EXPECT_EQ(sb.read("3.unf"), kCase3File);
  EXPECT_EQ(sb.read("4.unf"), crlf({"an older case file"}));  // case 4 is left off
  EXPECT_EQ(sb.read("kor32.pst"), crlf({"           0         ZARK", "           2         ZARK"}));
  // Nothing else: no temporary file of a replaced file is left behind.
  EXPECT_EQ(sb.list(), (std::vector<std::string>{"1.unf", "2.unf", "3.unf", "4.unf", "COMKOR.DAT", "frame.inc",
                                                 "frame.lst", "kor32.pst", "nei.unf", "x0.unf"}));
  EXPECT_EQ(sb.list("../start"), std::vector<std::string>{"work_dir.dat"});
}

TEST(Run, EnglishFrameWithSelfWeightAndFourCases) {
  Sandbox sb;
  write_frame(sb, "English", "4, 0, -9.81", "30 0.001 0");
  RunResult r = sb.run({"frame.inc"}, "");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");

  const std::string rejected = crlf({"", "", "  *** LOADING SPECIFICATION ERROR IN NODES K1 =4, K2 = 2",
                                     "  THIS GROUP IS IGNORED.",
                                     "  * IT MUST THAT  0 < K1 <= K2, and K1, K2 <= NO. OF FREE NODES.",
                                     "", "", "  *** LOADING SPECIFICATION ERROR IN NODES K1 =0, K2 = 0",
                                     "  THIS GROUP IS IGNORED.",
                                     "  * IT MUST THAT  0 < K1 <= K2, and K1, K2 <= NO. OF FREE NODES."});
  const std::string left_off = crlf({"", "  ** LOADING CASE NO. 4 IS LEFT OFF"});
  EXPECT_EQ(mask_clock(r.out), kStarted + kBanner + rejected + left_off + console_end(Lang::En));

  const std::string listing =
      crlf({"OLD LISTING LINE"}) + kBanner +
      crlf({"", "", "   NUMBER OF LOADING CASES =  4", "   Pretensioning Analysis: NO", "", "   COMMON CODES:", "",
            "   Limit number of iterations: LNIT = 30", "   Test tolerance on: Displacements.  (KOD= 0)",
            "   Tolerance for iteration ending: EPS = 1.E-03  (m)", "",
            "   Gravity Acceleration (Y projection): G = -9.81  (m/sec2)"}) +
      crlf({"", "", "    LOADING CASE NO.  1", "    ******************", "", "    CASE CODES:",
            "    Printing Code: Nothing  (KTIP =-1)", "    Correct Geometry: NO  (ICOR = 0)",
            "    Add self-weight to node loading: YES  (IM = 1)", "", "    NUMBER OF LOADED NODES = 3",
            "  NODE LOADING IN X, Y DIRECTIONS (kN)"}) +
      kCase1Nodes +
      crlf({"", "", "    LOADING CASE NO.  2", "    ******************", "", "    CASE CODES:",
            "    Printing Code: Every Iteration  (KTIP = 5)", "    Correct Geometry: YES  (ICOR = 1)",
            "    Add self-weight to node loading: YES  (IM =-1)", "",
            "    Limit Number of Iterations in Plastic Domain (LNIP)= 25", "", "    NUMBER OF LOADED NODES = 3",
            "  NODE LOADING IN X, Y DIRECTIONS (kN)"}) +
      kCase2Nodes +
      crlf({"", "", "    LOADING CASE NO.  3", "    ******************", "", "    CASE CODES:",
            "    Printing Code: Case Results  (KTIP = 0)", "    Correct Geometry: NO  (ICOR = 0)",
            "    Add self-weight to node loading: NO  (IM = 0)", "", "    NUMBER OF LOADED NODES = 0",
            "  NODE LOADING IN X, Y DIRECTIONS (kN)"}) +
      left_off + listing_end(Lang::En);
  EXPECT_EQ(mask_clock(sb.read("frame.lst")), listing);

  // Rows in ascending order; the loading file's global codes; the last case's
  // codes and error count; every other field as read.
  const std::string comkor =
      crlf({"           5           2           1           4           2           6",
            "           7",
            "           1           1           0",
            "           4           1           1",
            "           3  0.5000000     -0.2500000    ",
            "          11          12          13          14           2",
            "  2.1000000E+08  0.0000000E+00  0.0000000E+00  0.0000000E+00  0.0000000E+00",
            "  2.4999999E-03  0.0000000E+00  0.0000000E+00  0.0000000E+00  0.0000000E+00",
            "  0.0000000E+00  0.0000000E+00  0.0000000E+00  0.0000000E+00  0.0000000E+00",
            "   2.000000      0.0000000E+00  0.0000000E+00  0.0000000E+00  0.0000000E+00",
            "  0.0000000E+00  0.0000000E+00  0.0000000E+00  0.0000000E+00  0.0000000E+00",
            "  0.0000000E+00  0.0000000E+00  0.0000000E+00  0.0000000E+00  0.0000000E+00",
            "           4           0           0           0           0",
            "          30  1.0000000E-03           0           4           0  -9.810000    ",
            "          77",
            "           0           1           0           0   1.500000       2.500000    ",
            "          99",
            pad("frame.mod", 255), pad("frame.lst", 255), pad("frame.inc", 255), pad("m", 20), pad("s", 20),
            pad("kN", 20), pad("English", 20)});
  EXPECT_EQ(sb.read("COMKOR.DAT"), comkor);
  expect_case_files(sb);
}

TEST(Run, RomanianFrameWithSelfWeightAndFourCases) {
  Sandbox sb;
  write_frame(sb, "romana", "4 1 -9.81", "30 0.001 1");
  RunResult r = sb.run({"frame.inc"}, "");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");

  // Rejected groups go to the listing and then to the console; the left-off
  // line to the console and then to the listing.
  auto rejected = [](const char* k1, const char* k2) {
    return crlf({"", "", std::string("  *** EROARE IN INCARCARI LA NODURILE K1 = ") + k1 + ", K2 = " + k2,
                 "  ACEST GRUP NU S-A CITIT.",
                 "  * TREBUIE CA  0 < K1 <= K2, si K1, K2 <= NR.NODURILOR LIBERE."});
  };
  const std::string left_off = crlf({"", "  ** SE ABANDONEAZA CAZUL 4 DE INCARCARE"});
  const std::string messages = rejected("4", "2") + rejected("0", "0") + left_off;
  EXPECT_EQ(mask_clock(r.out), kStarted + kBanner + messages + console_end(Lang::Ro));

  const std::string listing =
      crlf({"OLD LISTING LINE"}) + kBanner +
      crlf({"", "", "   NUMARUL CAZURILOR DE INCARCARE =  4", "   Calcul la pretensionare: DA", "",
            "   CODURI COMUNE:", "", "   Numarul limita de iteratii: LNIT = 30",
            "   Testeaza toleranta asupra: Termenilor liberi.  (KOD= 1)",
            "   Toleranta pentru incheierea iteratiei: EPS = 1.E-03  (kN)", "",
            "   Acceleratia gravitatiei (proiectia Y): G = -9.81  (m/sec2)"}) +
      crlf({"", "", "    CAZUL DE INCARCARE NR.  1", "    ************************", "", "    CODURILE CAZULUI:",
            "    Cod de tiparire: Nimic  (KTIP =-1)", "    Corecteaza geometria: Nu  (ICOR = 0)",
            "    Aduna greutatea proprie la incarcarea de nod: DA   (IM = 1)", "",
            "    NUMARUL NODURILOR INCARCATE = 3", "  NOD  INCARCARI IN DIRECTIILE X, Y (kN)"}) +
      kCase1Nodes +
      crlf({"", "", "    CAZUL DE INCARCARE NR.  2", "    ************************", "", "    CODURILE CAZULUI:",
            "    Cod de tiparire: Fiecare iteratie  (KTIP = 5)", "    Corecteaza geometria: DA   (ICOR = 1)",
            "    Aduna greutatea proprie la incarcarea de nod: DA   (IM =-1)", "",
            "    Numarul limita de iteratii in domeniul plastic (LNIP)= 25", "",
            "    NUMARUL NODURILOR INCARCATE = 3", "  NOD  INCARCARI IN DIRECTIILE X, Y (kN)"}) +
      kCase2Nodes +
      crlf({"", "", "    CAZUL DE INCARCARE NR.  3", "    ************************", "", "    CODURILE CAZULUI:",
            "    Cod de tiparire: Rezultatele cazului  (KTIP = 0)", "    Corecteaza geometria: Nu  (ICOR = 0)",
            "    Aduna greutatea proprie la incarcarea de nod: Nu  (IM = 0)", "",
            "    NUMARUL NODURILOR INCARCATE = 0", "  NOD  INCARCARI IN DIRECTIILE X, Y (kN)"}) +
      messages + listing_end(Lang::Ro);
  EXPECT_EQ(mask_clock(sb.read("frame.lst")), listing);
  expect_case_files(sb);
}

// No cases: no case file and no case report; the case codes and NERR of
// COMKOR.DAT go back into it and into the run log. A row counted in NRCOD
// whose codes sum to 0, and a value row of zeros, are not written back, and
// the counts written are those of the rows written.
TEST(Run, NoCasesKeepsCaseCodesAndErrorCount) {
  Sandbox sb;
  Comkor c;
  c.counts = "3 3 2 0 2 0 0";
  c.rows = crlf({"3 0 1", "2 1 -1", "1 2 2", "1 0. 0.", "2 -0. 1.52587890625E-5"});
  c.status = "0 0 0 0 3";
  c.case_codes = "9 8 7 6 1.5 2.5 99";
  write_model(sb, c, loading_file("0 0 0.", "10 0.001 0", ""));
  RunResult r = sb.run({"frame.inc"}, "");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(mask_clock(r.out), kStarted + kBanner + console_end(Lang::En));
  EXPECT_EQ(mask_clock(sb.read("frame.lst")), kBanner + plain_common_report(" 0") + listing_end(Lang::En));
  const std::string zeros5 = "  0.0000000E+00  0.0000000E+00  0.0000000E+00  0.0000000E+00  0.0000000E+00";
  EXPECT_EQ(sb.read("COMKOR.DAT"),
            crlf({"           3           2           1           0           2           0",
                  "           0",
                  "           1           2           2",
                  "           3           0           1",
                  "           2  0.0000000E+00  1.5258789E-05",
                  "           0           0           0           0           3",
                  zeros5, zeros5, zeros5, zeros5, zeros5, zeros5,
                  "           0           0           0           0           0",
                  "          10  1.0000000E-03           0           0           0  0.0000000E+00",
                  "           0",
                  "           9           8           7           6   1.500000       2.500000    ",
                  "          99",
                  pad("frame.mod", 255), pad("frame.lst", 255), pad("frame.inc", 255), pad("m", 20),
                  pad("s", 20), pad("kN", 20), pad("English", 20)}));
  EXPECT_EQ(sb.read("kor32.pst"), crlf({"           3         ZARK"}));
  EXPECT_EQ(sb.list(), (std::vector<std::string>{"COMKOR.DAT", "frame.inc", "frame.lst", "kor32.pst"}));
}

// Case 100 goes to 100.unf; its number does not fit the header's I2 and shows
// as "**", as NCASES does in the common report.
TEST(Run, CaseNumbersAbove99) {
  Sandbox sb;
  Comkor c;
  c.counts = "1 0 0 0 2 0 0";
  std::string cases;
  for (int i = 1; i <= 100; ++i) cases += crlf({i == 100 ? "1 0 0 0" : "0 0 0 0", "END"});
  write_model(sb, c, loading_file("100 0 0.", "10 0.001 0", cases));
  RunResult r = sb.run({"frame.inc"}, "");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(sb.read("99.unf"), case_file({0, 0, 0, 0}, {kZero, kZero}));
  EXPECT_EQ(sb.read("100.unf"), case_file({1, 0, 0, 0}, {kZero, kZero}));
  std::string listing = mask_clock(sb.read("frame.lst"));
  EXPECT_NE(listing.find(crlf({"   NUMBER OF LOADING CASES = **"})), std::string::npos);
  EXPECT_NE(listing.find(crlf({"    LOADING CASE NO. 99", "    ******************"})), std::string::npos);
  const std::string last = crlf({"", "", "    LOADING CASE NO. **", "    ******************", "", "    CASE CODES:",
                                 "    Printing Code: Every Iteration  (KTIP = 1)",
                                 "    Correct Geometry: NO  (ICOR = 0)",
                                 "    Add self-weight to node loading: NO  (IM = 0)", "",
                                 "    NUMBER OF LOADED NODES = 0", "  NODE LOADING IN X, Y DIRECTIONS (kN)"}) +
                           listing_end(Lang::En);
  ASSERT_GE(listing.size(), last.size());
  EXPECT_EQ(listing.substr(listing.size() - last.size()), last);
}

// The banner line of a console or listing text, `n`-th from the start.
std::string banner_line(const std::string& text, int n) {
  std::size_t at = 0;
  for (int i = 0; i <= n; ++i) {
    at = text.find(" ** K O R V A T **", i == 0 ? 0 : at + 1);
    if (at == std::string::npos) return "";
  }
  return text.substr(at, text.find("\r\n", at) - at);
}

// Time of day in seconds as the run computes it, in float32 and in this order.
float seconds_of_day(const std::string& banner) {
  int h = 0, m = 0, s = 0, cc = 0;
  std::sscanf(banner.c_str() + banner.find("Time: ") + 6, "%d:%d:%d.%d", &h, &m, &s, &cc);
  float t = static_cast<float>(h) * 3600.0f;
  t = t + static_cast<float>(m) * 60.0f;
  t = t + static_cast<float>(s);
  t = t + static_cast<float>(cc) / 100.0f;
  return t;
}

std::string local_date(std::time_t t) {
  char buf[16];
  std::strftime(buf, sizeof buf, "%d-%m-%Y", std::localtime(&t));
  return buf;
}

int local_second_of_day(std::time_t t) {
  const std::tm* x = std::localtime(&t);
  return x->tm_hour * 3600 + x->tm_min * 60 + x->tm_sec;
}

// The banners show the local date and time of day; the listing gets the same
// banner lines as the console; the elapsed time is the float32 difference of
// the two times of day.
TEST(Run, BannersShowTheLocalTimeAndTheElapsedTime) {
  Sandbox sb;
  write_model(sb, Comkor{}, loading_file("0 0 0.", "10 0.001 0", ""));
  std::time_t before = std::time(nullptr);
  RunResult r = sb.run({"frame.inc"}, "");
  std::time_t after = std::time(nullptr);
  ASSERT_EQ(r.status, 0);
  const std::string start = banner_line(r.out, 0), end = banner_line(r.out, 1);
  ASSERT_EQ(start.size(), 73u) << start;
  ASSERT_EQ(end.size(), 73u) << end;
  std::string listing = sb.read("frame.lst");
  EXPECT_EQ(banner_line(listing, 0), start);
  EXPECT_EQ(banner_line(listing, 1), end);
  for (const std::string& b : {start, end}) {
    std::string date = b.substr(b.find("Date: ") + 6, 10);
    EXPECT_TRUE(date == local_date(before) || date == local_date(after)) << b;
    if (local_date(before) == local_date(after)) {
      int h = 0, m = 0, sec = 0;
      std::sscanf(b.c_str() + b.find("Time: ") + 6, "%d:%d:%d", &h, &m, &sec);
      int t = h * 3600 + m * 60 + sec;
      EXPECT_GE(t, local_second_of_day(before)) << b;
      EXPECT_LE(t, local_second_of_day(after)) << b;
    }
  }
  float elapsed = seconds_of_day(end) - seconds_of_day(start);
  if (elapsed < 0.0f) elapsed = elapsed + 86400.0f;  // the run passed midnight
  char field[32];
  std::snprintf(field, sizeof field, "%10.2f", static_cast<double>(elapsed));
  const std::string label = "  * ZARK - Execution Time :";
  std::size_t at = r.out.find(label);
  ASSERT_NE(at, std::string::npos);
  EXPECT_EQ(r.out.substr(at + label.size(), 12), std::string(field) + "\r\n");
  EXPECT_NE(listing.find(label + field + "\r\n"), std::string::npos);
}

// A list-directed float in E form shows eight digits rounded afresh from the
// value itself, exponent included: 0.0001f is 9.99999974...E-05, so the
// tolerance comes back as 9.9999997E-05 (one digit and seven more), not as
// the seven-digit rounding padded with a zero (1.0000000E-04).
TEST(Run, ListDirectedToleranceShowsEightDigitsOfTheFloat) {
  Sandbox sb;
  write_model(sb, Comkor{}, loading_file("0 0 0.", "10 0.0001 0", ""));
  RunResult r = sb.run({"frame.inc"}, "");
  EXPECT_EQ(r.status, 0);
  std::string comkor = sb.read("COMKOR.DAT");
  EXPECT_NE(comkor.find(crlf({"          10  9.9999997E-05           0           0           0  0.0000000E+00"})),
            std::string::npos)
      << comkor;
}

// The final key wait only tests whether a key is waiting on a console. With a
// standard input that is no console (a file, the null device, none at all,
// or a pipe whose writer stays open and sends nothing more) the run ends
// right after "Press any key". A file answers the dialogue line by line, as
// a pipe does.
TEST(Run, KeyWaitEndsAtOnceWithoutAConsole) {
  struct Input {
    const char* name;
    Stdin kind;
    std::vector<std::string> args;
    std::string bytes;
    std::string dialogue;  // console text between the start message and the start banner
  };
  const Input inputs[] = {
      {"a file that answers the dialogue", Stdin::File, {}, "y\r\n", confirm_prompt("frame.inc")},
      {"an empty file", Stdin::File, {"frame.inc"}, "", ""},
      {"the null device", Stdin::NullDevice, {"frame.inc"}, "", ""},
      {"no standard input", Stdin::Closed, {"frame.inc"}, "", ""},
      {"a pipe left open after the answer", Stdin::PipeLeftOpen, {}, "y\n", confirm_prompt("frame.inc")},
      {"a pipe left open, nothing sent", Stdin::PipeLeftOpen, {"frame.inc"}, "", ""},
  };
  for (const Input& in : inputs) {
    SCOPED_TRACE(in.name);
    Sandbox sb;
    write_model(sb, Comkor{}, loading_file("0 0 0.", "10 0.001 0", ""));
    RunResult r = sb.run(in.kind, in.args, in.bytes);
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(mask_clock(r.out), kStarted + in.dialogue + kBanner + console_end(Lang::En));
  }
}

// A rewritten file reached through a symbolic link (a COMKOR.DAT kept in
// another folder, say) is replaced where the link points: the link stays, and
// no temporary file is left on either side.
TEST(Run, RewrittenFileBehindALinkKeepsTheLink) {
  Sandbox sb;
  write_model(sb, Comkor{}, loading_file("0 0 0.", "10 0.001 0", ""));
  sb.make_dir("models");
  std::filesystem::rename(sb.work_dir() + "/COMKOR.DAT", sb.work_dir() + "/models/COMKOR.DAT");
  std::filesystem::create_symlink("models/COMKOR.DAT", sb.work_dir() + "/COMKOR.DAT");
  RunResult r = sb.run({"frame.inc"}, "");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_TRUE(std::filesystem::is_symlink(sb.work_dir() + "/COMKOR.DAT"));
  std::vector<std::string> names = comkor_text_lines(sb.read("models/COMKOR.DAT"));
  ASSERT_EQ(names.size(), 7u);
  EXPECT_EQ(names[2], pad("frame.inc", 255));  // was old.inc
  EXPECT_EQ(sb.list(), (std::vector<std::string>{"COMKOR.DAT", "frame.inc", "frame.lst", "kor32.pst", "models"}));
  EXPECT_EQ(sb.list("models"), std::vector<std::string>{"COMKOR.DAT"});
}

}  // namespace
}  // namespace zark::e2e

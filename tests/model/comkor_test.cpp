// COMKOR.DAT: a small frame read and written back byte for byte, free-form
// input (rows in any order, over two lines, with extra values, NaN, long
// names), the counts written, and the files that are refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "model/model.h"
#include "recio/error.h"
#include "recio/listdir.h"
#include "recio/test_files.h"
#include "recio/units.h"

#include "memory_limits.h"
#include "sanitizers.h"
#ifndef ZARK_ASAN
#include <sys/resource.h>
#endif

namespace zark {
namespace {

using testing_support::get_file;
using testing_support::put_file;
using testing_support::run_error;

// ---- the bytes of list-directed and text records, by the writer's rules -------

std::string pad(const std::string& s, std::size_t w) { return std::string(w - s.size(), ' ') + s; }
std::string I(int v) { return pad(std::to_string(v), 12); }  // 32-bit integer field
// A text(n) line at its full length.
std::string line(const std::string& s, std::size_t n) { return s + std::string(n - s.size(), ' '); }
const std::string Z = "  0.0000000E+00";  // float zero
const std::string Z5 = Z + Z + Z + Z + Z;
const std::string EOL = "\r\n";

// Records 4 to 15 of the frame below: status; PG1, PG2, PG3, RO, PG5, PG6,
// LGR; LNIT EPS KOD NCASES PRETENS G; IR7; KTIP ICOR IM LNIP RC5 RC6, then IC7
// on a record of its own; the seven text lines.
std::string frame_tail() {
  return I(0) + I(0) + I(0) + I(0) + I(2) + EOL +
         "  3.1250000E-02" + Z + Z + Z + Z + EOL +
         "   210000.0    " + Z + Z + Z + Z + EOL +
         Z5 + EOL +
         "   7850.000    " + "   2500.000    " + Z + Z + Z + EOL +
         Z5 + EOL + Z5 + EOL +
         I(2) + I(3) + I(0) + I(0) + I(0) + EOL +
         I(50) + "  9.7656250E-04" + I(0) + I(2) + I(0) + "   9.810000    " + EOL +
         I(0) + EOL +
         I(1) + I(0) + I(1) + I(10) + "  0.2500000    " + Z + EOL + I(0) + EOL +
         line("frame.mod", 255) + EOL + line("frame.lst", 255) + EOL + line("frame.inc", 255) + EOL +
         line("m", 20) + EOL + line("s", 20) + EOL + line("kN", 20) + EOL + line("English", 20) + EOL;
}

// A plane frame of 4 nodes and 3 elements: two code rows, one value row.
std::string frame() {
  return I(4) + I(2) + I(1) + I(3) + I(2) + I(0) + EOL + I(1) + EOL +  // counts: six, then one
         I(1) + I(1) + I(1) + EOL +                                      // ICOD(1, 1..2)
         I(4) + I(0) + I(1) + EOL +                                      // ICOD(4, 1..2)
         I(2) + "  0.5000000    " + "  -1.500000    " + EOL +             // VNOD(2, 1..2)
         frame_tail();
}

class ComkorTest : public testing_support::ScratchDir {
 protected:
  Model read_from(const std::string& bytes) {
    put_file("COMKOR.DAT", bytes);
    Model m;
    read_comkor(m, 1);
    return m;
  }
  std::string written(const Model& m, int unit = 3) {
    write_comkor(m, unit);
    return get_file("COMKOR.DAT");
  }
};

TEST_F(ComkorTest, FrameIsReadAndWrittenBackByteForByte) {
  Model m = read_from(frame());
  EXPECT_EQ(m.NN, 4);
  EXPECT_EQ(m.NRCOD, 2);
  EXPECT_EQ(m.NRVAL, 1);
  EXPECT_EQ(m.NE, 3);
  EXPECT_EQ(m.NDIM, 2);
  EXPECT_EQ(m.NC7, 1);
  EXPECT_EQ(m.ICOD, (std::vector<std::int32_t>{1, 1, 0, 0, 0, 0, 0, 1}));
  EXPECT_EQ(m.VNOD, (std::vector<float>{0, 0, 0.5f, -1.5f, 0, 0, 0, 0}));
  EXPECT_EQ(m.NERR, 2);
  EXPECT_EQ(m.PG1[0], 0.03125f);
  EXPECT_EQ(m.PG2[0], 210000.0f);
  EXPECT_EQ(m.RO[0], 7850.0f);
  EXPECT_EQ(m.RO[1], 2500.0f);
  EXPECT_EQ(m.LGR, (std::array<std::int32_t, 5>{2, 3, 0, 0, 0}));
  EXPECT_EQ(m.LNIT, 50);
  EXPECT_EQ(m.EPS, 0.0009765625f);
  EXPECT_EQ(m.NCASES, 2);
  EXPECT_EQ(m.G, 9.81f);
  EXPECT_EQ(m.KTIP, 1);
  EXPECT_EQ(m.IM, 1);
  EXPECT_EQ(m.LNIP, 10);
  EXPECT_EQ(m.RC5, 0.25f);
  EXPECT_EQ(m.FMOD.trimmed(), "frame.mod");
  EXPECT_EQ(m.FINC.trimmed(), "frame.inc");
  EXPECT_EQ(m.UNITF.trimmed(), "kN");
  EXPECT_EQ(m.LANG.trimmed(), "English");
  // Written twice, as a run does: on unit 1, then on unit 3.
  EXPECT_EQ(written(m, 1), frame());
  EXPECT_EQ(written(m, 3), frame());
}

TEST_F(ComkorTest, ChangedFieldsGoToTheirRecordsOnly) {
  Model m = read_from(frame());
  m.G = 0.0f;
  m.FINC = "other.inc";
  std::string want = frame();
  want.replace(want.find("   9.810000    "), 15, Z);
  want.replace(want.find(line("frame.inc", 255)), 255, line("other.inc", 255));
  EXPECT_EQ(written(m), want);
}

TEST_F(ComkorTest, FreeFormInputIsWrittenInTheWritersLayout) {
  const std::string long_name = std::string(250, 'p') + "/tail-cut";  // 259 characters
  const std::string input =
      "4 3 3 3 2 0 1\n"
      "4, 0, 1\n"           // code rows in descending order
      "2 5 6\r\n"
      "1 1 1 99 99\n"       // values beyond NDIM are ignored
      "3\n0.5 -1.5\n"       // a value row over two lines
      "4 NaN 0\n"
      "1 2.5 /\n"           // cut short: VNOD(1, 2) keeps 0
      "0,0,0,0,2\n"
      "0.03125 4*0 210000. 4*0 5*0\n7850 2500 3*0 10*0\n2 3 3*0\n"
      "50 9.765625E-4 0 2 0 9.81\n"
      "0\n"
      "1 0 1 10 0.25 0 0\n" +
      long_name + "\nframe.lst\r\nframe.inc\nm\ns\nkN\nEnglish\n";
  Model m = read_from(input);
  EXPECT_EQ(m.icod(4, 2), 1);
  EXPECT_EQ(m.icod(2, 1), 5);
  EXPECT_EQ(m.vnod(3, 1), 0.5f);
  EXPECT_TRUE(std::isnan(m.vnod(4, 1)));
  EXPECT_EQ(m.vnod(1, 2), 0.0f);
  EXPECT_EQ(m.FMOD.view(), long_name.substr(0, 255));

  std::string want = I(4) + I(3) + I(3) + I(3) + I(2) + I(0) + EOL + I(1) + EOL +
                     I(1) + I(1) + I(1) + EOL + I(2) + I(5) + I(6) + EOL + I(4) + I(0) + I(1) + EOL +
                     I(1) + "   2.500000    " + Z + EOL +
                     I(3) + "  0.5000000    " + "  -1.500000    " + EOL +
                     I(4) + pad("NaN", 15) + Z + EOL + frame_tail();
  want.replace(want.find(line("frame.mod", 255)), 255, long_name.substr(0, 255));
  EXPECT_EQ(written(m), want);

  // What was written reads back to the same rows.
  Model again = read_from(get_file("COMKOR.DAT"));
  EXPECT_EQ(again.ICOD, m.ICOD);
  EXPECT_TRUE(std::isnan(again.vnod(4, 1)));
  EXPECT_EQ(again.vnod(3, 2), -1.5f);
}

TEST_F(ComkorTest, CountsWrittenAreThoseOfTheRowsWritten) {
  struct Case {
    std::string counts_and_rows;
    std::string want;
  };
  const Case cases[] = {
      // No rows: record 4 follows record 1 directly, before and after.
      {"4 0 0 3 2 0 1\n", I(4) + I(0) + I(0) + I(3) + I(2) + I(0) + EOL + I(1) + EOL},
      // A code row summing to 0 and value rows of zeros (minus zero too) are
      // dropped, and the counts follow.
      {"4 2 3 3 2 0 1\n1 1 -1\n2 0 3\n1 -0.0 0\n2 0 1.5\n3 0 0\n",
       I(4) + I(1) + I(1) + I(3) + I(2) + I(0) + EOL + I(1) + EOL + I(2) + I(0) + I(3) + EOL +
           I(2) + Z + "   1.500000    " + EOL},
      // Code rows alone.
      {"4 1 0 3 2 0 1\n3 0 -2\n", I(4) + I(1) + I(0) + I(3) + I(2) + I(0) + EOL + I(1) + EOL +
                                      I(3) + I(0) + I(-2) + EOL},
      // No directions: a row is its node number alone, and none is written.
      {"4 2 1 3 0 0 1\n1\n2\n3\n", I(4) + I(0) + I(0) + I(3) + I(0) + I(0) + EOL + I(1) + EOL},
      {"4 1 0 3 -1 0 1\n2\n", I(4) + I(0) + I(0) + I(3) + I(-1) + I(0) + EOL + I(1) + EOL},
      // Three directions: four numbers to a row.
      {"2 1 1 3 3 0 1\n2 1 0 0\n1 0 0 -2.\n",
       I(2) + I(1) + I(1) + I(3) + I(3) + I(0) + EOL + I(1) + EOL + I(2) + I(1) + I(0) + I(0) + EOL +
           I(1) + Z + Z + "  -2.000000    " + EOL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.counts_and_rows);
    Model m = read_from(c.counts_and_rows + frame_tail());
    const std::string out = written(m);
    EXPECT_EQ(out, c.want + frame_tail());
    // ... and that file reads back and is written the same again.
    EXPECT_EQ(written(read_from(out)), out);
  }
}

TEST_F(ComkorTest, ValueRowsAreWrittenOnlyWhenTheFileHadSome) {
  const std::string head = I(4) + I(0) + I(0) + I(3) + I(2) + I(0) + EOL + I(1) + EOL;
  Model m = read_from(head + frame_tail());
  m.vnod(2, 1) = 1.0f;
  m.icod(3, 2) = 1;  // code rows have no such guard
  EXPECT_EQ(written(m), I(4) + I(1) + I(0) + I(3) + I(2) + I(0) + EOL + I(1) + EOL +
                            I(3) + I(0) + I(1) + EOL + frame_tail());
}

TEST_F(ComkorTest, RowsOutsideTheNodesAndMoreThanThreeDirectionsAreRefused) {
  struct Case {
    std::string head;
    std::string what[3];  // pieces of the message besides the file's path
  };
  const Case cases[] = {
      {"4 1 0 3 2 0 1\n0 1 1\n", {"record 2", " 0 ", "1..4"}},
      {"4 2 0 3 2\n0 1\n1 1 1\n5 1 1\n", {"record 4", " 5 ", "1..4"}},
      {"4 0 1 3 2 0 1\n-1 1.0 1.0\n", {"record 2", " -1 ", "1..4"}},
      {"4 1 0 3 2 0 1\n\n  \n7 1 1\n", {"record 4", " 7 ", "1..4"}},  // blank lines before the row
      {"0 1 0 0 2 0 1\n1 1 1\n", {"record 2", " 1 ", "1..0"}},
      {"4 0 0 3 4 0 1\n", {"NDIM", " 4 ", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.head);
    put_file("COMKOR.DAT", c.head + frame_tail());
    Model m;
    RunError e = run_error([&] { read_comkor(m, 1); });
    EXPECT_EQ(e.status(), 1);
    const std::string msg = e.report() + " ";
    EXPECT_NE(msg.find(path_of("COMKOR.DAT")), std::string::npos) << msg;
    for (const std::string& w : c.what) EXPECT_NE(msg.find(w), std::string::npos) << msg << " / " << w;
    finish_units();
  }
}

TEST_F(ComkorTest, FailuresOfTheRecordLayer) {
  struct Case {
    std::string bytes;
    int err;
  };
  std::string no_language = frame();
  no_language.resize(no_language.size() - 22);
  const Case cases[] = {
      {"4 2 1 3 2 0 1\n1 1 1\n", 24},           // fewer rows than NRCOD
      {no_language, 24},                          // a text line missing
      {"4 0 0 x 2 0 1\n" + frame_tail(), 64},    // not a number
      {"4 0 0 3 2.0 0 1\n" + frame_tail(), 64},  // a real where an integer is due
      {"4 0 0 3 2 0 0*1\n" + frame_tail(), 59},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes.substr(0, 20));
    put_file("COMKOR.DAT", c.bytes);
    Model m;
    RunError e = run_error([&] { read_comkor(m, 1); });
    EXPECT_EQ(e.status(), c.err);
    EXPECT_NE(e.report().find("unit 1, file " + path_of("COMKOR.DAT")), std::string::npos) << e.report();
    finish_units();
  }
}

TEST_F(ComkorTest, ErrorsInRowsNameTheirRecordAndColumn) {
  // Rows that are not plain go to the general read from their own record, so
  // its report points into that record; rows after them read as before.
  struct Case {
    std::string rows;  // of a model with NN = 4, NDIM = 2, two code rows
    int err;
    std::string where;
  };
  const Case cases[] = {
      {"1 1 1\n2 1 x\n", 64, "  record 3, column 5: 2 1 x\r\n"},
      {"1 1 1\n2\t1 1.5\n", 64, "  record 3, column 5: 2\t1 1.5\r\n"},
      {"1 1 1\n0*2 1 1\n", 59, "  record 3, column 1: 0*2 1 1\r\n"},
      {"1,1,1\n2 1\n1x\n", 64, "  record 4, column 1: 1x\r\n"},  // a row over two records
      {"1 1 1\n2 1\n", 24, "  the file ends after record 3\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rows);
    put_file("COMKOR.DAT", "4 2 0 3 2 0 1\n" + c.rows);
    Model m;
    RunError e = run_error([&] { read_comkor(m, 1); });
    EXPECT_EQ(e.status(), c.err);
    EXPECT_EQ(e.detail(), c.where);
    finish_units();
  }
}

TEST_F(ComkorTest, RowsAreWrittenAsFieldByFieldListWrites) {
  // The rows go out in blocks of nodes; each must be the record that a
  // list-directed write of "node, row" makes. Rows of zeros (-0 is zero, NaN
  // is not, codes that sum to 0 in 32 bits are) are left out.
  const float kValues[] = {0.0f,      -0.0f, 1.0f,       -2.5f, 1e-45f, -3e-40f, 3.4028235e38f,
                           -1e-5f,    9.81f, 123456.7f,  1e10f, -INFINITY, INFINITY, NAN, 0.1f};
  const std::int32_t kCodes[] = {0, 0, 0, 1, -1, 7, 12345678, -2147483647 - 1, 2147483647, -999999999};
  std::uint32_t seed = 12345;
  auto next = [&] { return seed = seed * 1664525u + 1013904223u, seed >> 8; };
  // The part of the file after the rows does not depend on them.
  Model empty = read_from("4 0 0 3 2 0 1\n" + frame_tail());
  const std::string tail = written(empty).substr(6 * 12 + 2 + 12 + 2);  // after the counts
  for (std::int32_t ndim : {1, 2, 3, 4}) {
    SCOPED_TRACE(ndim);
    Model m = empty;
    m.NDIM = ndim;
    m.NN = 3 * 8192 + 7;  // more than three blocks, the last one short
    m.NRVAL = 1;
    const std::size_t n = static_cast<std::size_t>(m.NN) * static_cast<std::size_t>(ndim);
    m.ICOD.assign(n, 0);
    m.VNOD.assign(n, 0.0f);
    for (std::size_t k = 0; k < n; ++k) {
      // Runs of zero rows and of full ones, and scattered entries.
      const bool on = (k / 1000) % 3 == 1 || next() % 7 == 0;
      if (on) m.ICOD[k] = kCodes[next() % std::size(kCodes)];
      if (on || next() % 5 == 0) m.VNOD[k] = kValues[next() % std::size(kValues)];
    }
    m.ICOD[0] = -2147483647 - 1;  // the codes of node 1 sum to 0 with NDIM = 2
    if (ndim > 1) m.ICOD[1] = -2147483647 - 1;
    // The same rows written one list_write each.
    open_unit(2, "want.dat", {Status::Unknown});
    std::int32_t nrcod = 0, nrval = 0;
    const auto u = static_cast<std::size_t>(ndim);
    auto code_row = [&](std::size_t i) { return std::span<const std::int32_t>(&m.ICOD[i * u], u); };
    auto value_row = [&](std::size_t i) { return std::span<const float>(&m.VNOD[i * u], u); };
    auto zero_codes = [&](std::size_t i) {
      std::uint32_t sum = 0;
      for (std::int32_t v : code_row(i)) sum += static_cast<std::uint32_t>(v);
      return sum == 0;
    };
    auto zero_values = [&](std::size_t i) {
      return std::all_of(value_row(i).begin(), value_row(i).end(), [](float v) { return v == 0.0f; });
    };
    const std::size_t nn = static_cast<std::size_t>(m.NN);
    for (std::size_t i = 0; i < nn; ++i) nrcod += zero_codes(i) ? 0 : 1, nrval += zero_values(i) ? 0 : 1;
    list_write(2, {m.NN, nrcod, nrval, m.NE, m.NDIM, m.NC6, m.NC7});
    for (std::size_t i = 0; i < nn; ++i) {
      if (!zero_codes(i)) list_write(2, {static_cast<std::int32_t>(i + 1), code_row(i)});
    }
    for (std::size_t i = 0; i < nn; ++i) {
      if (!zero_values(i)) list_write(2, {static_cast<std::int32_t>(i + 1), value_row(i)});
    }
    close_unit(2);
    const std::string out = written(m);
    const std::string want = get_file("want.dat") + tail;
    ASSERT_EQ(out.size(), want.size());
    EXPECT_TRUE(out == want) << "first difference at byte "
                             << std::mismatch(out.begin(), out.end(), want.begin()).first - out.begin();
  }
}

TEST_F(ComkorTest, MissingFileIsNotFoundForTheReaderAndTheWriter) {
  Model m;
  RunError e = run_error([&] { read_comkor(m, 1); });
  EXPECT_EQ(e.status(), 29);
  EXPECT_EQ(e.report(), "zark: severe (29): file not found, unit 1, file " + path_of("COMKOR.DAT"));
  e = run_error([&] { write_comkor(m, 3); });
  EXPECT_EQ(e.status(), 29);
  EXPECT_EQ(e.report(), "zark: severe (29): file not found, unit 3, file " + path_of("COMKOR.DAT"));
  finish_units();
  EXPECT_FALSE(std::filesystem::exists("COMKOR.DAT"));
}

#ifndef ZARK_ASAN
// Reads COMKOR.DAT in an address space of 1 GiB, with 2 GiB given as the
// available memory, in a death test's child: ends the process with the run's
// status (0 when the file reads), its report on the error output.
[[noreturn]] void read_comkor_in_1GiB() {
  testing_support::give_available_memory(2 * testing_support::kGiB);
  rlimit lim;
  lim.rlim_cur = lim.rlim_max = rlim_t{1} << 30;
  setrlimit(RLIMIT_AS, &lim);
  Model m;
  try {
    read_comkor(m, 1);
  } catch (const RunError& e) {
    std::fprintf(stderr, "%s\n", e.report().c_str());
    std::_Exit(e.status());
  }
  std::_Exit(0);
}
#endif

TEST_F(ComkorTest, NodeArraysThatCannotBeHadAreError41) {
#ifdef ZARK_ASAN
  GTEST_SKIP() << "the address-space limit does not work under the address sanitizer";
#else
  // NN * NDIM needs more than 32 bits: 1431655766 * 3 = 2^32 + 2.
  put_file("COMKOR.DAT", "1431655766 0 0 0 3 0 1\n" + frame_tail());
  EXPECT_EXIT(
      read_comkor_in_1GiB(),
      ::testing::ExitedWithCode(41), "zark: severe \\(41\\): insufficient virtual memory");
#endif
}

TEST_F(ComkorTest, ValueArrayThatCannotBeHadIsReportedAfterTheCodeRows) {
#ifdef ZARK_ASAN
  GTEST_SKIP() << "the address-space limit does not work under the address sanitizer";
#else
  // 600 MB for each node array under a 1 GiB address space: both fit into
  // the memory left, ICOD is had, VNOD is not. A fault in the code rows comes
  // first, else error 41.
  struct Case {
    std::string rows;
    int status;
    const char* report;
  };
  const Case cases[] = {
      {"1 1 1 1\n", 41, "zark: severe \\(41\\): insufficient virtual memory"},
      {"1 1 x 1\n", 64, "zark: severe \\(64\\): input conversion error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rows);
    put_file("COMKOR.DAT", "50000000 1 0 0 3 0 1\n" + c.rows + frame_tail());
    EXPECT_EXIT(
        read_comkor_in_1GiB(),
        ::testing::ExitedWithCode(c.status), c.report);
  }
#endif
}

TEST(Language, RomanianWhenLangBeginsWithR) {
  struct Case {
    const char* lang;
    bool romanian;
  };
  const Case cases[] = {{"Romana", true}, {"romana", true}, {"R", true},
                        {"English", false}, {"", false}, {" Romana", false}};
  for (const Case& c : cases) {
    Model m;
    m.LANG = c.lang;
    EXPECT_EQ(romanian(m), c.romanian) << c.lang;
  }
}

}  // namespace
}  // namespace zark

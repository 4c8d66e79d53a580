// List-directed reading (separators, nulls, repeats, slashes, record ends,
// input errors and their reports) and writing (field widths, line breaking,
// text items), plus A reads sharing the read position.
#include "recio/listdir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "recio/error.h"
#include "recio/test_files.h"
#include "recio/text.h"
#include "recio/units.h"

namespace zark {
namespace {

using testing_support::get_file;
using testing_support::put_file;
using testing_support::run_error;

constexpr int kUnit = 1;
constexpr std::int32_t kUnset = 99;  // value of an item that a read leaves alone

class ListReadTest : public testing_support::ScratchDir {
 protected:
  void open_input(const std::string& bytes) {
    put_file("in.txt", bytes);
    open_unit(kUnit, "in.txt", {Status::Old});
  }
  // The next record as an A read sees it, or "<eof>".
  std::string next_line() {
    std::string_view rec;
    return next_record(kUnit, rec) ? std::string(rec) : std::string("<eof>");
  }
};

TEST_F(ListReadTest, IntegersSeparatorsNullsRepeatsAndSlashes) {
  struct Case {
    const char* input;
    std::vector<std::int32_t> want;  // also gives the number of items read
    const char* next;                // the record that the next read starts on
  };
  const Case cases[] = {
      {"3*0\nnext", {0, 0, 0}, "next"},
      {"2*\nnext", {kUnset, kUnset}, "next"},
      {"/\nnext", {kUnset, kUnset, kUnset}, "next"},
      {"1 2/ 3\nnext", {1, 2, kUnset}, "next"},
      {"1,/", {1, kUnset}, "<eof>"},
      {"1\n2 3 4\nnext", {1, 2, 3}, "next"},      // continues, rest of the record skipped
      {"\n\n1\n\n2\nnext", {1, 2}, "next"},      // empty records are only separators
      {"1 , 2,3", {1, 2, 3}, "<eof>"},
      {"1,,3", {1, kUnset, 3}, "<eof>"},
      {"1, ,3", {1, kUnset, 3}, "<eof>"},
      {",5", {kUnset, 5}, "<eof>"},               // a leading comma is a null
      {"1,\n,3", {1, kUnset, 3}, "<eof>"},        // the record end is a blank
      {"1\n,3\nnext", {1, 3}, "next"},            // ... so one comma is one separator
      {"1,\n3", {1, 3}, "<eof>"},
      {"5*7 8\nnext", {7, 7, 7}, "next"},         // more copies than items
      {"2*,5", {kUnset, kUnset, 5}, "<eof>"},
      {"1 2*\n3", {1, kUnset, kUnset, 3}, "<eof>"},
      {"\t1\t2\r\n", {1, 2}, "<eof>"},
      {"+4 -0 -2147483648 2147483647", {4, 0, -2147483647 - 1, 2147483647}, "<eof>"},
      // Ten digits and more, with leading zeros.
      {"1234567890 0000000000000012 -00000000002147483648", {1234567890, 12, -2147483647 - 1}, "<eof>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.input)));
    open_input(std::string(c.input) + "");
    std::vector<std::int32_t> got(c.want.size(), kUnset);
    list_read(kUnit, {std::span<std::int32_t>(got)});
    EXPECT_EQ(got, c.want);
    EXPECT_EQ(next_line(), c.next);
    close_unit(kUnit);
  }
}

TEST_F(ListReadTest, FloatsTakeEitherExponentLetterInEitherCase) {
  open_input("1.5e3 2d-1 -.5 7 1E+2 3.D0\n5. +0.25E1, 1e-45 NaN -Infinity\n");
  float a[11];
  list_read(kUnit, {std::span<float>(a)});
  const float want[] = {1500.0f, 0.2f, -0.5f, 7.0f, 100.0f, 3.0f, 5.0f, 2.5f, 1e-45f};
  for (int i = 0; i < 9; ++i) EXPECT_EQ(a[i], want[i]) << i;
  EXPECT_TRUE(std::isnan(a[9]));
  EXPECT_EQ(a[10], -INFINITY);
}

TEST_F(ListReadTest, MixedItemsFillInOrderAcrossRecords) {
  open_input("3 0.5\n-2 4*1.25\ntail\n");
  std::int32_t n = 0, k = 0;
  float x = 0, arr[4] = {};
  list_read(kUnit, {n, x, k, std::span<float>(arr)});
  EXPECT_EQ(n, 3);
  EXPECT_EQ(x, 0.5f);
  EXPECT_EQ(k, -2);
  for (float v : arr) EXPECT_EQ(v, 1.25f);
  EXPECT_EQ(next_line(), "tail");
}

TEST_F(ListReadTest, InputErrorsEndTheRunWithTheirNumber) {
  struct Case {
    const char* input;
    bool floats;
    int err;
  };
  const Case cases[] = {
      {"abc", false, 64},         {"2147483648", false, 64}, {"-2147483649", false, 64},
      {"1.5", false, 64},         {"T", false, 64},          {".TRUE.", false, 64},
      {"(1.0,2.0)", true, 64},    {"'12'", false, 64},       {"1e", true, 64},
      {"e5", true, 64},           {".", true, 64},           {"1.5.2", true, 64},
      {"1e39", true, 64},         {"3*x", false, 64},        {"0*5", false, 59},
      {"-1*5", false, 59},        {"1 2", false, 24},        {"", false, 24},
      {"\n\n", true, 24},
      {"99999999999", false, 64}, {"000000000002147483648", false, 64},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    open_input(c.input);
    std::int32_t i[3] = {};
    float f[3] = {};
    RunError e = run_error([&] {
      if (c.floats) {
        list_read(kUnit, {std::span<float>(f)});
      } else {
        list_read(kUnit, {std::span<std::int32_t>(i)});
      }
    });
    EXPECT_EQ(e.status(), c.err);
    finish_units();
  }
}

TEST_F(ListReadTest, ErrorReportNamesUnitFileRecordColumnAndText) {
  open_input("first line\n1 2\n  3 x5 6\nlast\n");
  std::string title(10, ' ');
  read_line_A(kUnit, title.data(), title.size());
  std::int32_t v[4] = {kUnset, kUnset, kUnset, kUnset};
  RunError e = run_error([&] { list_read(kUnit, {std::span<std::int32_t>(v)}); });
  EXPECT_EQ(e.status(), 64);
  EXPECT_EQ(e.report(), "zark: severe (64): input conversion error, unit 1, file " + path_of("in.txt"));
  EXPECT_EQ(e.detail(), "  record 3, column 5:   3 x5 6\r\n");
  // The items before the bad value are assigned.
  EXPECT_EQ(v[0], 1);
  EXPECT_EQ(v[1], 2);
  EXPECT_EQ(v[2], 3);
  EXPECT_EQ(v[3], kUnset);
}

TEST_F(ListReadTest, ErrorReportCutsTheRecordTo200Characters) {
  std::string line = std::string(250, ' ') + "bad";
  open_input(line + "\n");
  std::int32_t v = 0;
  RunError e = run_error([&] { list_read(kUnit, {v}); });
  EXPECT_EQ(e.detail(), "  record 1, column 251: " + line.substr(0, 200) + "\r\n");
}

TEST_F(ListReadTest, ReadWithErrorBranchReturnsTheErrorAndMovesOn) {
  open_input("1 2 x 4\n5 6\n");
  std::int32_t v[4] = {kUnset, kUnset, kUnset, kUnset};
  EXPECT_EQ(list_read_or_error(kUnit, {std::span<std::int32_t>(v)}), 64);
  EXPECT_EQ(v[0], 1);
  EXPECT_EQ(v[1], 2);
  EXPECT_EQ(v[2], kUnset);
  // The failed record counts as read.
  std::int32_t a = 0, b = 0;
  EXPECT_EQ(list_read_or_error(kUnit, {a, b}), 0);
  EXPECT_EQ(a, 5);
  EXPECT_EQ(b, 6);
  // The end of the file still ends the run.
  EXPECT_EQ(run_error([&] { list_read_or_error(kUnit, {a}); }).status(), 24);
}

TEST_F(ListReadTest, ARecordsAndListRecordsShareTheReadPosition) {
  open_input("title that is long\r\n1 2\r\n3 rest\r\n\r\nshort\r\n");
  text<10> title, empty, name;
  read_line_A(kUnit, title.data(), title.size());
  std::int32_t v[3];
  list_read(kUnit, {std::span<std::int32_t>(v)});
  read_line_A(kUnit, empty.data(), empty.size());
  read_line_A(kUnit, name.data(), name.size());
  EXPECT_EQ(title.view(), "title that");
  EXPECT_EQ(v[2], 3);
  EXPECT_EQ(empty.view(), std::string(10, ' '));
  EXPECT_EQ(name.view(), "short     ");
  RunError e = run_error([&] { read_line_A(kUnit, name.data(), name.size()); });
  EXPECT_EQ(e.status(), 24);
  EXPECT_EQ(e.report(), "zark: severe (24): end-of-file during read, unit 1, file " + path_of("in.txt"));
}

TEST_F(ListReadTest, LinesOfAnyLengthAndLinesAcrossTheInputBuffer) {
  // One line longer than any buffer, then many short lines whose total
  // crosses buffer boundaries at arbitrary places.
  std::string big = std::string(3 << 20, ' ') + "7\n8\n";
  std::string many;
  for (int i = 0; i < 300000; ++i) many += std::to_string(i % 1000) + (i % 7 == 0 ? " \r\n" : "\n");
  open_input(big + many + "end\n");
  std::int32_t a = 0, b = 0;
  list_read(kUnit, {a, b});
  EXPECT_EQ(a, 7);
  EXPECT_EQ(b, 8);
  std::vector<std::int32_t> v(300000);
  list_read(kUnit, {std::span<std::int32_t>(v)});
  bool all = true;
  for (int i = 0; i < 300000; ++i) all = all && v[static_cast<std::size_t>(i)] == i % 1000;
  EXPECT_TRUE(all);
  EXPECT_EQ(next_line(), "end");
}

// ---- writing ----------------------------------------------------------------

class ListWriteTest : public testing_support::ScratchDir {
 protected:
  std::string written(const std::vector<ListItem>& items) {
    open_unit(kUnit, "out.txt", {Status::Unknown});
    list_write(kUnit, items);
    close_unit(kUnit);
    return get_file("out.txt");
  }
};

std::string I12(int v) {
  std::string s = std::to_string(v);
  return std::string(12 - s.size(), ' ') + s;
}

TEST_F(ListWriteTest, LayoutsAndFieldWidths) {
  const std::string zero = "  0.0000000E+00", one = "   1.000000    ";
  const float floats7[7] = {0, 0, 0, 0, 0, 0, 0};
  const std::int32_t ints3[3] = {-1, 0, 2147483647};
  struct Case {
    std::vector<ListItem> items;
    std::string want;
  };
  const Case cases[] = {
      // Seven integers: six fields (72 columns), then one.
      {{1, 2, 3, 4, 5, 6, 7},
       I12(1) + I12(2) + I12(3) + I12(4) + I12(5) + I12(6) + "\r\n" + I12(7) + "\r\n"},
      // Floats: five to a line (75 columns).
      {{1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f}, one + one + one + one + one + "\r\n" + one + "\r\n"},
      // Four integers and a float array: four integers and two floats (78
      // columns), then five floats to a line.
      {{1, 2, 3, 4, std::span<const float>(floats7)},
       I12(1) + I12(2) + I12(3) + I12(4) + zero + zero + "\r\n" + zero + zero + zero + zero + zero + "\r\n"},
      // The float fields themselves.
      {{9.81f, 0.5f, -1.5f, 0.0625f, 12345678.0f},
       std::string("   9.810000    ") + "  0.5000000    " + "  -1.500000    " + "  6.2500000E-02" +
           "  1.2345678E+07\r\n"},
      // Integer arrays, extreme values.
      {{std::span<const std::int32_t>(ints3), -2147483647 - 1}, I12(-1) + I12(0) + I12(2147483647) +
                                                                     " -2147483648\r\n"},
      {{}, "\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.want);
    EXPECT_EQ(written(c.items), c.want);
  }
}

TEST_F(ListWriteTest, CaseFileLayoutForArraysOfAnySize) {
  // Four integers, then the array: two floats on the first record, five on
  // each further one, the last one partly filled.
  const float cycle[4] = {1.0f, 0.0f, -1.5f, 0.5f};
  const char* text[4] = {"   1.000000    ", "  0.0000000E+00", "  -1.500000    ", "  0.5000000    "};
  for (std::size_t n : {0u, 1u, 2u, 3u, 7u, 8u, 12u, 13u, 5122u, 81927u, 163842u, 250001u}) {
    SCOPED_TRACE(n);
    std::vector<float> a(n);
    for (std::size_t k = 0; k < n; ++k) a[k] = cycle[k % 4];
    std::string want = I12(3) + I12(0) + I12(1) + I12(0);
    std::size_t room = 80 - 48;
    for (std::size_t k = 0; k < n; ++k) {
      if (room < 15) {
        want += "\r\n";
        room = 80;
      }
      want += text[k % 4];
      room -= 15;
    }
    want += "\r\n";
    const std::string got = written({3, 0, 1, 0, std::span<const float>(a)});
    EXPECT_EQ(got.size(), want.size());
    const auto diff = std::mismatch(got.begin(), got.end(), want.begin(), want.end()).first - got.begin();
    EXPECT_TRUE(got == want) << "first difference at byte " << diff;
  }
}

TEST_F(ListWriteTest, AFieldThatFillsTheRecordExactlyStaysOnIt) {
  // A blank and a text of 31 characters, then four integers: exactly 80
  // columns; the fifth integer starts a new record.
  const std::string title(31, 'T');
  EXPECT_EQ(written({title, 1, 2, 3, 4, 5}), " " + title + I12(1) + I12(2) + I12(3) + I12(4) + "\r\n" + I12(5) + "\r\n");
}

TEST_F(ListWriteTest, TextItems) {
  const std::string t12 = "12:34:56.78 ", t67(67, 'a'), t68(68, 'b'), t70(70, 'c'), t20(20, 'd');
  const std::string t200(200, 'x');
  struct Case {
    std::vector<ListItem> items;
    std::string want;
  };
  const Case cases[] = {
      // An integer and a 12-character text: 25 columns.
      {{0, t12}, I12(0) + " " + t12 + "\r\n"},
      // A blank before a text that opens a record or follows a number; none
      // between two texts.
      {{"ab", "cd"}, " abcd\r\n"},
      {{1, "ab", 2, "cd"}, I12(1) + " ab" + I12(2) + " cd\r\n"},
      // A text that fills the record exactly stays; one column more moves it
      // to a new record, with its blank.
      {{1, t67}, I12(1) + " " + t67 + "\r\n"},
      {{1, t68}, I12(1) + "\r\n " + t68 + "\r\n"},
      {{t70, t20}, " " + t70 + "\r\n " + t20 + "\r\n"},
      {{1, 2, 3, 4, 5, 6, "abcdefghij"},
       I12(1) + I12(2) + I12(3) + I12(4) + I12(5) + I12(6) + "\r\n abcdefghij\r\n"},
      // Longer than a record: each record full, the rest after a blank.
      {{t200},
       std::string(" ").append(79, 'x').append("\r\n ").append(79, 'x').append("\r\n ").append(42, 'x').append(
           "\r\n")},
      // A number after a text goes on in the same record.
      {{"ab", 7}, " ab" + I12(7) + "\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.want);
    EXPECT_EQ(written(c.items), c.want);
  }
}

TEST_F(ListWriteTest, EveryWriteStartsANewRecord) {
  open_unit(kUnit, "out.txt", {Status::Unknown});
  list_write(kUnit, {1});
  list_write(kUnit, {"x"});
  list_write(kUnit, {2.0f});
  close_unit(kUnit);
  EXPECT_EQ(get_file("out.txt"), I12(1) + "\r\n x\r\n   2.000000    \r\n");
}

TEST_F(ListWriteTest, WrittenRecordsReadBack) {
  const float x[7] = {9.81f, -0.0625f, 1e-30f, 3.4e38f, 0.1f, -7.0f, 123456.7f};
  const std::int32_t n[3] = {-5, 0, 2147483647};
  open_unit(kUnit, "out.txt", {Status::Unknown});
  list_write(kUnit, {std::span<const std::int32_t>(n), std::span<const float>(x)});
  close_unit(kUnit);
  open_unit(kUnit, "out.txt", {Status::Old});
  std::int32_t n2[3];
  float x2[7];
  list_read(kUnit, {std::span<std::int32_t>(n2), std::span<float>(x2)});
  for (int i = 0; i < 3; ++i) EXPECT_EQ(n2[i], n[i]);
  // At least seven significant digits: within half a unit of the seventh.
  for (int i = 0; i < 7; ++i) EXPECT_NEAR(x2[i], x[i], std::fabs(x[i]) * 5e-7) << i;
}

}  // namespace
}  // namespace zark

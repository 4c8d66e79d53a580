// The format engine against the record model: position and high-water mark,
// T, TL, TR, X, slashes, colon, dollar, reversion, literals, computed values,
// and the failures of formats and internal writes.
#include "recio/format.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "recio/error.h"
#include "recio/numfmt.h"
#include "recio/test_files.h"
#include "recio/text.h"
#include "recio/units.h"

namespace zark {
namespace {

using testing_support::get_file;
using testing_support::run_error;

// Records as they appear in a file: each one followed by CR LF.
std::string records(std::initializer_list<std::string> lines) {
  std::string s;
  for (const std::string& l : lines) s += l + "\r\n";
  return s;
}

class FormatTest : public testing_support::ScratchDir {
 protected:
  static constexpr int kUnit = 7;
  // Runs one formatted write on a fresh file and returns the file's bytes.
  std::string written(const Format& f, const std::vector<FmtItem>& items, const std::vector<int>& computed = {}) {
    open_unit(kUnit, "out.txt", {Status::Unknown});
    write_formatted(kUnit, f, items, computed);
    close_unit(kUnit);
    return get_file("out.txt");
  }
  // Runs one formatted write that must fail and returns its error number.
  int error_of(const Format& f, const std::vector<FmtItem>& items, const std::vector<int>& computed = {}) {
    open_unit(kUnit, "out.txt", {Status::Unknown});
    RunError e = run_error([&] { write_formatted(kUnit, f, items, computed); });
    finish_units();
    return e.status();
  }
};

const text<255> kName("frame.lst");  // a file-name variable, written at its full length

struct Case {
  Format f;
  std::vector<FmtItem> items;
  std::string want;             // the file's bytes
  std::vector<int> computed{};  // the values of the format's "<>"
};

TEST_F(FormatTest, RecordsFollowPositionAndHighWaterMark) {
  const Case cases[] = {
      // Slashes: record ends, empty records included.
      {Format("(//, A)"), {"x"}, records({"", "", "x"})},
      {Format("(A, /)"), {"x"}, records({"x", ""})},
      {Format("(A, //, A)"), {"a", "b"}, records({"a", "", "b"})},
      {Format("()"), {}, records({""})},
      // T, TL, TR, X move the position; the record is columns 1 to the high-water mark.
      {Format("('ab', T1, 'X')"), {}, records({"Xb"})},
      {Format("('abcdef', T3, 'X')"), {}, records({"abXdef"})},
      {Format("('ab', T6, 'c')"), {}, records({"ab   c"})},
      {Format("('ab', 3X)"), {}, records({"ab"})},
      {Format("('ab', 3X, 'c')"), {}, records({"ab   c"})},
      {Format("('ab', T10, T3, 'c')"), {}, records({"abc"})},
      // Literals: apostrophes and quotes doubled inside, nH taken literally.
      {Format("('it''s', \"say \"\"hi\"\"\")"), {}, records({"it's" "say \"hi\""})},
      {Format("(24(1H*))"), {}, records({std::string(24, '*')})},
      {Format("(5Ha'b,c, A)"), {"!"}, records({"a'b,c!"})},
      {Format("(3hxyz)"), {}, records({"xyz"})},
      {Format("('', A, '')"), {"x"}, records({"x"})},  // no literal text at all
      // A text format: leading blanks, lower case, blanks between
      // descriptors, anything after the closing parenthesis ignored.
      {Format("   ( a , 'x''y' , i3 ) (I5) junk"), {"v", 5}, records({"vx'y  5"})},
      // A, Aw, Iw, Iw.m.
      {Format("(A2, A5, A)"), {"abc", "ab", "x  "}, records({"ab   abx  "})},
      {Format("(A, '|')"), {kName}, records({"frame.lst" + std::string(246, ' ') + "|"})},
      {Format("(I2.2, I3, I3, I4)"), {0, 1000, -100, -100}, records({"00******-100"})},
      // 1P holds for the rest of the statement and not in the F form of G.
      {Format("(1P, G14.6, G14.7)"), {0.001f, 1500.0f}, records({"  1.000000E-03  1500.000    "})},
      {Format("(F10.2, G14.7)"), {12.345f, 0.05f}, records({"     12.35 0.5000000E-01"})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.want));
    EXPECT_EQ(written(c.f, c.items, c.computed), c.want);
  }
}

TEST_F(FormatTest, ItemsUsedUpStopAtTheNextDataDescriptorOrColon) {
  const Case cases[] = {
      {Format("('a', I3, 'b')"), {}, records({"a"})},
      {Format("(I2, ' x', I2, ' y')"), {1}, records({" 1 x"})},
      {Format("(I2, :, ' x')"), {1}, records({" 1"})},
      // The node listing: two values after the node number end the record
      // at the second value, without trailing blanks.
      {Format("(I<>, T<>, A, T<>, A, :, T<>, A)"), {7, "a", "b"},
       records({"   7   a" + std::string(15, ' ') + "b"}), {4, 8, 24, 41}},
      {Format("(I<>, T<>, A, T<>, A, :, T<>, A)"), {7, "a", "b", "c"},
       records({"   7   a" + std::string(15, ' ') + "b" + std::string(16, ' ') + "c"}), {4, 8, 24, 41}},
      // A computed value behind the colon is never reached.
      {Format("(I2, :, I<>)"), {1}, records({" 1"}), {-1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.want));
    EXPECT_EQ(written(c.f, c.items, c.computed), c.want);
  }
}

TEST_F(FormatTest, ReversionResumesAtTheLastTopLevelGroup) {
  const Case cases[] = {
      {Format("(I2)"), {1, 2, 3}, records({" 1", " 2", " 3"})},
      {Format("(I2, :, ' x')"), {1, 2}, records({" 1 x", " 2"})},
      {Format("('h', 2(I2), 'e')"), {1, 2, 3, 4, 5}, records({"h 1 2e", " 3 4e", " 5"})},
      {Format("('[', 2(I1), ']', (I1, '-'))"), {1, 2, 3, 4, 5}, records({"[12]3-", "4-", "5-"})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.want));
    EXPECT_EQ(written(c.f, c.items, c.computed), c.want);
  }
}

TEST_F(FormatTest, ComputedValuesInRange) {
  const Case cases[] = {
      {Format("(<>A)"), {"a", "b"}, records({"ab"}), {2}},
      {Format("(<>('ab'))"), {}, records({"ababab"}), {3}},
      {Format("('a', <>X, 'b')"), {}, records({"a  b"}), {2}},
      {Format("('a', <>/, 'b')"), {}, records({"a", "", "b"}), {2}},
      {Format("(I<>, A)"), {-42, "|"}, records({"  -42|"}), {5}},
      {Format("(F<>.<>)"), {-2.5f}, records({"  -2.5"}), {6, 1}},
      {Format("(T<>, 'x')"), {}, records({"x"}), {0}},
      {Format("(T<>, 'x')"), {}, records({std::string(32766, ' ') + "x"}), {32767}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.want.substr(0, 40));
    EXPECT_EQ(written(c.f, c.items, c.computed), c.want);
  }
}

TEST_F(FormatTest, ComputedValuesGoWithEachRun) {
  // One format, parsed once, run with other values.
  static const Format line("(/, A, I<>)");
  open_unit(kUnit, "out.txt", {Status::Unknown});
  for (int n : {7, -35, 1200}) write_formatted(kUnit, line, {"n =", n}, {NDIG(n)});
  close_unit(kUnit);
  EXPECT_EQ(get_file("out.txt"), records({"", "n =7", "", "n =-35", "", "n =1200"}));
}

TEST_F(FormatTest, ComputedValuesOutOfRangeAreError68) {
  const Case cases[] = {
      {Format("(I<>)"), {1}, "", {-1}},
      {Format("(I<>)"), {1}, "", {32768}},
      {Format("(T<>, 'x')"), {}, "", {-1}},
      {Format("('a', <>X, 'b')"), {}, "", {-1}},
      {Format("(<>I3)"), {1}, "", {0}},
      {Format("(<>('a'))"), {}, "", {0}},
      {Format("(<>/)"), {}, "", {0}},
      {Format("(F<>.2)"), {1.0f}, "", {-3}},
      {Format("(F6.<>)"), {1.0f}, "", {-1}},
  };
  for (const Case& c : cases) {
    open_unit(kUnit, "out.txt", {Status::Unknown});
    RunError e = run_error([&] { write_formatted(kUnit, c.f, c.items, c.computed); });
    EXPECT_EQ(e.status(), 68);
    EXPECT_EQ(e.report(), "zark: severe (68): variable format expression value error, unit 7, file " +
                              path_of("out.txt"));
    finish_units();
  }
}

TEST_F(FormatTest, ARunGivenTooFewOrTooManyComputedValuesIsError62) {
  const Format f("(I<>, T<>, A)");
  EXPECT_EQ(error_of(f, {1, "a"}, {3}), 62);
  EXPECT_EQ(error_of(f, {1, "a"}, {3, 5, 7}), 62);
  EXPECT_EQ(error_of(Format("(I3)"), {1}, {3}), 62);
}

TEST_F(FormatTest, TextFormatsThatCannotBeParsedFailWith62WhenRun) {
  const char* bad[] = {"I5", "(I5", "(Q5)", "('abc)", "(F10)", "(0I5)", "(9Hab)", "(T)",
                       "(A, 'x'", "(TL4, 'x')", "(<>Hab)", "(I<)"};
  for (const char* src : bad) {
    SCOPED_TRACE(src);
    const Format f = Format::from_text(src);  // parsing alone does not end the run
    EXPECT_FALSE(f.ok());
    open_unit(kUnit, "out.txt", {Status::Unknown});
    RunError e = run_error([&] { write_formatted(kUnit, f, {1}); });
    EXPECT_EQ(e.status(), 62);
    EXPECT_EQ(e.report(), "zark: severe (62): syntax error in format, unit 7, file " + path_of("out.txt"));
    finish_units();
  }
}

// Formats written in the program are parsed when it is built: the checker
// that the build runs rejects what the run would reject.
static_assert(format_ok("(/, A, I<>)"));
static_assert(format_ok("   ( a , 'x''y' , i3 ) (I5) junk"));
static_assert(format_ok("(//,'    LOADING CASE NO. ', I2, /, 4X, 18(1H*)/)"));
static_assert(format_ok("(1P, G14.6)"));
static_assert(!format_ok("I5"));
static_assert(!format_ok("(I5"));
static_assert(!format_ok("(Q5)"));
static_assert(!format_ok("('abc)"));
static_assert(!format_ok("(F10)"));
static_assert(!format_ok("(F10.2.1)"));
static_assert(!format_ok("(0I5)"));
static_assert(!format_ok("(9Hab)"));
static_assert(!format_ok("(2P, G14.6)"));
static_assert(!format_ok("(-1P, G14.6)"));
static_assert(!format_ok("(I32768)"));
static_assert(!format_ok("(T)"));
static_assert(!format_ok("(A:3)"));

TEST_F(FormatTest, DollarLeavesTheRecordOpenForTheNextStatement) {
  open_unit(kUnit, "out.txt", {Status::Unknown});
  write_formatted(kUnit, Format("('prompt: ', $)"), {});
  write_formatted(kUnit, Format("(A)"), {"answer"});
  write_formatted(kUnit, Format("(A, $)"), {"last"});
  close_unit(kUnit);
  EXPECT_EQ(get_file("out.txt"), "prompt: answer\r\nlast");
}

TEST_F(FormatTest, ScaleFactorStartsAtZeroInEveryStatement) {
  open_unit(kUnit, "out.txt", {Status::Unknown});
  const Format scaled("(1P, G14.6)"), plain("(G14.6)");
  write_formatted(kUnit, scaled, {0.001f});
  write_formatted(kUnit, plain, {0.001f});
  write_formatted(kUnit, scaled, {0.001f});  // a format runs any number of times
  close_unit(kUnit);
  EXPECT_EQ(get_file("out.txt"), records({"  1.000000E-03", "  0.100000E-02", "  1.000000E-03"}));
}

TEST_F(FormatTest, InternalWriteFillsTheVariableWithBlanks) {
  struct InternalCase {
    Format f;
    std::vector<FmtItem> items;
    std::size_t len;
    std::string want;
  };
  const InternalCase cases[] = {
      {Format("(G14.7)"), {12345678.0f}, 24, " 0.1234568E+08" + std::string(10, ' ')},
      {Format("(1P, G14.6)"), {0.001f}, 24, "  1.000000E-03" + std::string(10, ' ')},
      {Format("(G14.7)"), {0.0f}, 24, "  0.000000    " + std::string(10, ' ')},
      {Format("(A)"), {"abcde"}, 5, "abcde"},
      {Format("('abcd', T2, 'X')"), {}, 5, "aXcd "},
      {Format("('ab', T10)"), {}, 5, "ab   "},
  };
  for (const InternalCase& c : cases) {
    SCOPED_TRACE(c.want);
    std::string var(c.len, '#');
    write_internal(var.data(), var.size(), c.f, c.items);
    EXPECT_EQ(var, c.want);
  }
}

TEST_F(FormatTest, InternalWritePastTheVariableIsError66) {
  struct InternalCase {
    Format f;
    std::vector<FmtItem> items;
  };
  const InternalCase cases[] = {
      {Format("(I6)"), {1}},
      {Format("(A)"), {"abcdef"}},
      {Format("('ab', T5, 'xy')"), {}},
      {Format("(A, /, A)"), {"a", "b"}},
      {Format("(I1)"), {1, 2}},  // reversion would start a second record
  };
  for (const InternalCase& c : cases) {
    std::string var(5, '#');
    RunError e = run_error([&] { write_internal(var.data(), var.size(), c.f, c.items); });
    EXPECT_EQ(e.status(), 66);
    EXPECT_EQ(e.report().rfind("zark: severe (66): output statement overflows record, unit ", 0), 0u)
        << e.report();
  }
}

// ---- widths, digit counts and repeat counts at and past their bound of 32767 ----
// Past it, a written number is a syntax error (62) and a computed one a value
// error (68); before the bound existed, a decimal count near 2^31 overflowed
// the field arithmetic (found by the format fuzz target).

TEST_F(FormatTest, WrittenNumbersAbove32767AreSyntaxErrors) {
  const char* bad[] = {"(F10.2147483647)", "(G14.2147483646)", "(I0.2147483647)", "(I5.32768)",
                       "(I32768)",         "(40000X, 'a')",    "(T40000, 'x')",   "(32768('a'))",
                       "(40000Habc)",      "(4 0 0 0 0 X)"};
  for (const char* src : bad) {
    SCOPED_TRACE(src);
    const Format f = Format::from_text(src);
    EXPECT_FALSE(f.ok());
    EXPECT_EQ(error_of(f, {-1.5f}), 62);
  }
}

TEST_F(FormatTest, ComputedDigitCountsAbove32767AreValueErrors) {
  EXPECT_EQ(error_of(Format("(F10.<>)"), {1.0f}, {2147483647}), 68);
  EXPECT_EQ(error_of(Format("(G14.<>)"), {1.0f}, {32768}), 68);
  EXPECT_EQ(error_of(Format("(I5.<>)"), {-5}, {2147483647}), 68);
}

TEST_F(FormatTest, FieldsAtTheBound) {
  // 1.0 with 32765 decimals fills 32767 columns exactly; one more decimal does not fit.
  EXPECT_EQ(written(Format("(F32767.32765)"), {1.0f}), "1." + std::string(32765, '0') + "\r\n");
  EXPECT_EQ(written(Format("(F32767.32766)"), {1.0f}), std::string(32767, '*') + "\r\n");
  // At least m digits in a field narrower than m: asterisks.
  EXPECT_EQ(written(Format("(I5.32767)"), {-5}), "*****\r\n");
  // The minimal width of I0.m holds the m digits and the sign.
  EXPECT_EQ(written(Format("(I0.32767)"), {-1}), "-" + std::string(32766, '0') + "1\r\n");
  // The F form of G: its F field of w - 4 columns overflows, the blanks stay.
  EXPECT_EQ(written(Format("(G32767.32767)"), {0.5f}), std::string(32763, '*') + "    \r\n");
}

}  // namespace
}  // namespace zark

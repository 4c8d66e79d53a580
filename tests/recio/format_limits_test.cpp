// Widths, digit counts and repeat counts at and past their bound of 32767.
// Past it, a written number is a syntax error (62) and a computed one a value
// error (68); before the bound existed, a decimal count near 2^31 overflowed
// the field arithmetic (found by the format fuzz target).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "recio/error.h"
#include "recio/format.h"
#include "recio/test_files.h"
#include "recio/units.h"

namespace zark {
namespace {

using testing_support::get_file;
using testing_support::run_error;

class FormatLimitsTest : public testing_support::ScratchDir {
 protected:
  static constexpr int kUnit = 7;
  std::string written(const Format& f, const std::vector<FmtItem>& items) {
    open_unit(kUnit, "out.txt", {Status::Unknown});
    write_formatted(kUnit, f, items);
    close_unit(kUnit);
    return get_file("out.txt");
  }
  int error_of(const Format& f, const std::vector<FmtItem>& items) {
    open_unit(kUnit, "out.txt", {Status::Unknown});
    RunError e = run_error([&] { write_formatted(kUnit, f, items); });
    finish_units();
    return e.status();
  }
};

TEST_F(FormatLimitsTest, WrittenNumbersAbove32767AreSyntaxErrors) {
  const char* bad[] = {"(F10.2147483647)", "(G14.2147483646)", "(I0.2147483647)", "(I5.32768)",
                       "(I32768)",         "(40000X, 'a')",    "(T40000, 'x')",   "(32768('a'))",
                       "(40000Habc)",      "(4 0 0 0 0 X)"};
  for (const char* src : bad) {
    SCOPED_TRACE(src);
    Format f(src);
    EXPECT_FALSE(f.ok());
    EXPECT_EQ(error_of(f, {-1.5f}), 62);
  }
}

TEST_F(FormatLimitsTest, ComputedDigitCountsAbove32767AreValueErrors) {
  EXPECT_EQ(error_of(Format("(F10.<>)", {2147483647}), {1.0f}), 68);
  EXPECT_EQ(error_of(Format("(G14.<>)", {32768}), {1.0f}), 68);
  EXPECT_EQ(error_of(Format("(I5.<>)", {2147483647}), {-5}), 68);
}

TEST_F(FormatLimitsTest, FieldsAtTheBound) {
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

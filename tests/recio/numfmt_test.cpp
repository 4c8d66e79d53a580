// Number fields: tables of edge cases, then an exactness run that checks the
// float fields of a million random float32 values against an exact decimal
// expansion computed here with plain base-10^9 arithmetic.
#include "recio/numfmt.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace zark {
namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Runs a field routine on a guarded buffer: the routine must write exactly its
// w characters and nothing past them.
template <typename Fn>
std::string guarded(int w, Fn fn) {
  std::string buf(static_cast<std::size_t>(w) + 4, '#');
  std::fill_n(buf.begin(), w, '?');
  fn(buf.data());
  EXPECT_EQ(buf.substr(static_cast<std::size_t>(w)), "####") << "wrote past its field";
  EXPECT_EQ(buf.find('?'), std::string::npos) << "left a column unwritten: " << buf;
  return buf.substr(0, static_cast<std::size_t>(w));
}

std::string I(int w, int m, std::int64_t v) {
  return guarded(w, [&](char* p) { field_I(p, w, m, v); });
}
std::string F(int w, int d, float x) {
  return guarded(w, [&](char* p) { field_F(p, w, d, x); });
}
std::string G(int w, int d, int k, float x) {
  return guarded(w, [&](char* p) { field_G(p, w, d, k, x); });
}
std::string L(float x) {
  return guarded(kListFloatWidth, [&](char* p) { field_list_float(p, x); });
}

TEST(FieldI, Table) {
  struct Case {
    int w, m;
    std::int64_t v;
    const char* want;
  };
  const Case cases[] = {
      {5, -1, -42, "  -42"},
      {3, -1, 0, "  0"},
      {2, 2, 7, "07"},
      {2, 2, 0, "00"},
      {5, 3, -7, " -007"},
      {3, 0, 0, "   "},   // Iw.0 of zero: no digit at all
      {3, 0, 5, "  5"},
      {6, 4, 12345, " 12345"},
      {2, -1, 100, "**"},  // needs w + 1 columns
      {3, -1, -100, "***"},
      {4, -1, -100, "-100"},
      {3, 3, -7, "***"},
      {11, -1, INT32_MIN, "-2147483648"},
      {20, -1, INT64_MIN, "-9223372036854775808"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(I(c.w, c.m, c.v), c.want) << "I" << c.w << "." << c.m << " of " << c.v;
  }
}

TEST(FieldF, Table) {
  struct Case {
    int w, d;
    float x;
    const char* want;
  };
  const Case cases[] = {
      {10, 2, 12.345f, "     12.35"},  // 12.345f is 12.3450002...
      {6, 2, 123.4f, "123.40"},
      {5, 2, 123.4f, "*****"},
      {5, 1, 9.96f, " 10.0"},           // rounding carries into a new digit
      {4, 2, 0.5f, "0.50"},             // the 0 before the point when there is room
      {3, 2, 0.5f, ".50"},              // ... and none when there is not
      {4, 2, -0.5f, "-.50"},
      {3, 2, -0.5f, "***"},
      {4, 0, 0.0f, "  0."},
      {1, 0, 0.4f, "."},
      {5, 1, -0.0f, "  0.0"},           // negative zero has no sign
      {5, 1, -0.01f, " -0.0"},          // a negative value rounded to zero keeps it
      {5, 0, -0.4f, "  -0."},
      {9, 4, 1e-5f, "   0.0000"},
      {42, 2, 3.4028235e38f, "340282346638528859811704183484516925440.00"},
      {41, 2, 3.4028235e38f, "*****************************************"},
      {60, 50, 0.1f, "0.10000000149011611938476562500000000000000000000000"},
      {8, 2, kInf, "Infinity"},
      {7, 2, kInf, "*******"},
      {10, 2, -kInf, " -Infinity"},
      {3, 1, kNaN, "NaN"},
      {5, 1, -kNaN, "  NaN"},
      {2, 1, kNaN, "**"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(F(c.w, c.d, c.x), std::string(static_cast<std::size_t>(c.w - static_cast<int>(std::strlen(c.want))), ' ') + c.want)
        << "F" << c.w << "." << c.d << " of " << c.x;
  }
}

TEST(FieldG, Table) {
  struct Case {
    int w, d, k;
    float x;
    const char* want;
  };
  const Case cases[] = {
      {14, 7, 0, 1500.0f, "  1500.000    "},
      {14, 6, 0, 9.81f, "   9.81000    "},
      {14, 7, 0, -1500.0f, " -1500.000    "},
      {14, 7, 0, 0.0f, "  0.000000    "},
      {14, 7, 1, -0.0f, "  0.000000    "},
      {14, 7, 0, 0.05f, " 0.5000000E-01"},
      {14, 6, 1, 0.001f, "  1.000000E-03"},
      {14, 7, 0, 12345678.0f, " 0.1234568E+08"},  // e = 8
      {14, 7, 0, 9999999.0f, "  9999999.    "},   // e = 7 = d
      {14, 7, 0, 1e7f, " 0.1000000E+08"},
      {14, 7, 0, 0.1f, " 0.1000000    "},       // e = 0
      {14, 7, 0, 0.099999994f, " 0.9999999E-01"},
      {14, 6, 0, 0.099999994f, "  0.100000    "},   // rounds up into e = 0
      {14, 6, 1, 0.099999994f, "  0.100000    "},
      {14, 6, 0, 99999.99f, "   100000.    "},     // rounds up into e = d
      // 999999.96f is 999999.9375: six digits carry to e = 7, so E form; with
      // 1P the seven digits and the exponent come from the seven-digit rounding.
      {14, 6, 0, 999999.96f, "  0.100000E+07"},
      {14, 6, 1, 999999.96f, "  9.999999E+05"},
      {14, 6, 1, 0.0009999996f, "  9.999996E-04"},  // not 1.000000E-03
      {14, 7, 0, 3.4028235e38f, " 0.3402823E+39"},
      {14, 6, 1, 3.4028235e38f, "  3.402823E+38"},
      {14, 7, 0, 1e-45f, " 0.1401298E-44"},    // the smallest subnormal
      {14, 6, 1, 1e-45f, "  1.401298E-45"},
      {13, 7, 0, -0.05f, "-.5000000E-01"},     // no room for the 0
      {12, 7, 0, -0.05f, "************"},
      {13, 6, 1, -0.001f, "-1.000000E-03"},
      {12, 6, 1, -0.001f, "************"},
      {13, 7, 0, -0.5f, "-.5000000    "},      // F form without its 0
      // The F form is an F field of w - 4 columns and four blanks: when the
      // value does not fit, that field shows asterisks and the blanks stay.
      {8, 7, 0, 1500.0f, "****    "},
      {9, 6, 1, -0.5f, "*****    "},
      {9, 7, 0, 0.0f, "*****    "},
      {11, 7, 0, 0.0f, ".000000    "},
      {4, 1, 0, 0.0f, "****"},                 // no room for the F field at all
      {3, 7, 0, 0.0f, "***"},
      {14, 7, 0, kInf, "      Infinity"},
      {14, 7, 1, -kInf, "     -Infinity"},
      {14, 7, 0, kNaN, "           NaN"},
      {5, 1, 0, kInf, "*****"},
      // d = 0 acts as d = 1.
      {10, 0, 0, 0.5f, "   0.5    "},
      {10, 0, 0, 1234.0f, "   0.1E+04"},
      {10, 0, 1, 1234.0f, "   1.2E+03"},
      {10, 0, 0, 0.0f, "    0.    "},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(G(c.w, c.d, c.k, c.x), c.want) << (c.k ? "1P," : "") << "G" << c.w << "." << c.d << " of " << c.x;
  }
}

TEST(ListFields, Table) {
  struct Case {
    float x;
    const char* want;
  };
  const Case cases[] = {
      {9.81f, "   9.810000    "},
      {0.5f, "  0.5000000    "},
      {-1.5f, "  -1.500000    "},
      {0.0f, "  0.0000000E+00"},
      {-0.0f, "  0.0000000E+00"},
      {1e-5f, "  9.9999997E-06"},  // 1.000000E-05 to seven digits, but printed from eight
      {12345678.0f, "  1.2345678E+07"},
      {1e7f, "  1.0000000E+07"},
      {9999999.0f, "   9999999.    "},
      {99999992.0f, "  9.9999992E+07"},
      {0.1f, "  0.1000000    "},
      {0.099999994f, "  9.9999994E-02"},
      {-0.012345678f, " -1.2345678E-02"},
      {3.4028235e38f, "  3.4028235E+38"},
      {-1.17549435e-38f, " -1.1754944E-38"},
      {1e-45f, "  1.4012985E-45"},
      {kInf, "       Infinity"},
      {-kInf, "      -Infinity"},
      {kNaN, "            NaN"},
  };
  for (const Case& c : cases) EXPECT_EQ(L(c.x), c.want) << "list field of " << c.x;

  EXPECT_EQ(guarded(kListIntWidth, [](char* p) { field_list_int(p, -2147483647 - 1); }), " -2147483648");
  EXPECT_EQ(guarded(kListIntWidth, [](char* p) { field_list_int(p, 0); }), "           0");
}

// The digits of a rounding without the zeros that may end them.
std::string text_of(const Decimal& r) {
  std::string s(r.digits, static_cast<std::size_t>(r.ndigits));
  s.erase(s.find_last_not_of('0') + 1);
  return s;
}

// Exact ties go to the even neighbour, in the digit routines and the fields.
TEST(Ties, RoundHalfToEven) {
  struct Case {
    float x;
    int n;
    const char* digits;
    int exp10;
  };
  const Case significant[] = {
      {2.5f, 1, "2", 1}, {3.5f, 1, "4", 1}, {1.5f, 1, "2", 1},
      {0.125f, 2, "12", 0}, {0.375f, 2, "38", 0},
      {9.5f, 1, "1", 2},  // 9 is odd: up, and the carry adds a place
  };
  for (const Case& c : significant) {
    Decimal r;
    round_significant(c.x, c.n, r);
    EXPECT_EQ(text_of(r), c.digits) << c.x << " to " << c.n << " digits";
    EXPECT_EQ(r.exp10, c.exp10) << c.x << " to " << c.n << " digits";
  }
  const Case fixed[] = {
      {0.125f, 2, "12", 0}, {0.375f, 2, "38", 0}, {2.5f, 0, "2", 1},
      {1.5f, 0, "2", 1},    {9.5f, 0, "1", 2},    {0.5f, 0, "", 0},
  };
  for (const Case& c : fixed) {
    Decimal r;
    round_fixed(c.x, c.n, r);
    EXPECT_EQ(text_of(r), c.digits) << c.x << " to " << c.n << " decimals";
    EXPECT_EQ(r.exp10, c.exp10) << c.x << " to " << c.n << " decimals";
  }

  EXPECT_EQ(F(6, 2, 0.125f), "  0.12");
  EXPECT_EQ(F(6, 2, -0.375f), " -0.38");
  EXPECT_EQ(F(4, 0, 0.5f), "  0.");
  EXPECT_EQ(F(4, 0, -2.5f), " -2.");
  EXPECT_EQ(G(14, 7, 0, 1024.0625f), "  1024.062    ");
  EXPECT_EQ(G(14, 7, 0, 1024.1875f), "  1024.188    ");
  EXPECT_EQ(G(14, 6, 0, 0x1p-10f), "  0.976562E-03");  // 0.0009765625
  EXPECT_EQ(G(14, 5, 1, 0x1p-10f), "   9.76562E-04");
  EXPECT_EQ(G(10, 1, 0, 9.5f), "   0.1E+02");  // the tie decides the form
  EXPECT_EQ(G(10, 1, 0, 8.5f), "    8.    ");
  EXPECT_EQ(L(1024.0625f), "   1024.062    ");
  EXPECT_EQ(L(0x1p-12f), "  2.4414062E-04");     // 0.000244140625
  EXPECT_EQ(L(0x3p-12f), "  7.3242188E-04");     // 0.000732421875
}

TEST(NDIG, CountsEveryCharacter) {
  EXPECT_EQ(NDIG(0), 1);
  EXPECT_EQ(NDIG(-5), 2);
  EXPECT_EQ(NDIG(100), 3);
  EXPECT_EQ(NDIG(99999), 5);
  std::int32_t p = 1;
  for (int k = 1; k <= 9; ++k) {
    p *= 10;  // 10^k
    EXPECT_EQ(NDIG(p - 1), k) << p - 1;
    EXPECT_EQ(NDIG(p), k + 1) << p;
    EXPECT_EQ(NDIG(-(p - 1)), k + 1) << -(p - 1);
    EXPECT_EQ(NDIG(-p), k + 2) << -p;
  }
  EXPECT_EQ(NDIG(INT32_MAX), 10);
  EXPECT_EQ(NDIG(INT32_MIN), 11);
}

TEST(COMPACT, Table) {
  struct Case {
    const char* in;
    const char* want;
  };
  const Case cases[] = {
      {"   9.81000    ", "9.81"},
      {" 0.5000000E-01", "0.5E-01"},
      {"  1500.000    ", "1500."},
      {"  0.000000    ", "0."},
      {"  1.000000E-03", "1.E-03"},
      {" -1500.000    ", "-1500."},
      {"**************", "**************"},
      {"", ""},
      {"2.000000", "2."},
      {"-0.1234567E+08", "-0.1234567E+08"},
      {"      Infinity", "Infinity"},
      {"  12000", "12000"},                     // no point: zeros stay
      {"1.500D+00", "1.5D+00"},
      {"1.50e-01", "1.5e-01"},
      {"1.0E+0001234", "1.E+000"},              // exponent part cut after 5
      {"1.234567890123456789000", "1.23456789012345678"},  // mantissa cut after 19
      {"1.000000000000000000001", "1."},
  };
  for (const Case& c : cases) {
    std::string s(24, ' ');
    s.replace(0, std::strlen(c.in), c.in);
    COMPACT(s.data(), 24);
    std::string want(24, ' ');
    want.replace(0, std::strlen(c.want), c.want);
    EXPECT_EQ(s, want) << "COMPACT of '" << c.in << "'";
  }
  std::string s = "  2.500   ";
  COMPACT(s.data(), 10);
  EXPECT_EQ(s, "2.5       ");
}

// ---------------------------------------------------------------------------
// Reference: the exact decimal value of a float32, then rounding and layout on
// plain strings.

// |x| = 0.digits x 10^exp10, no trailing zeros; zero has empty digits.
struct Exact {
  std::string digits;
  int exp10 = 0;
};

Exact exact_decimal(float x) {
  const std::uint32_t bits = std::bit_cast<std::uint32_t>(x) & 0x7FFFFFFFu;
  if (bits == 0) return {};
  const int biased = static_cast<int>(bits >> 23);
  std::uint64_t m = bits & 0x7FFFFFu;
  int q = -149;
  if (biased != 0) {
    m |= 0x800000u;
    q = biased - 150;
  }
  // m * 2^q, or m * 5^-q * 10^q, in base 10^9 (least significant limb first).
  constexpr std::uint64_t kBase = 1000000000;
  std::vector<std::uint64_t> limbs{m % kBase, m / kBase};
  auto multiply = [&](std::uint64_t f) {
    std::uint64_t carry = 0;
    for (std::uint64_t& l : limbs) {
      const std::uint64_t t = l * f + carry;
      l = t % kBase;
      carry = t / kBase;
    }
    while (carry != 0) {
      limbs.push_back(carry % kBase);
      carry /= kBase;
    }
  };
  if (q >= 0) {
    for (int k = q; k > 0; k -= 29) multiply(std::uint64_t{1} << std::min(k, 29));
  } else {
    for (int k = -q; k > 0; k -= 13) {
      std::uint64_t p = 1;
      for (int i = 0; i < std::min(k, 13); ++i) p *= 5;
      multiply(p);
    }
  }
  std::string s;
  for (auto it = limbs.rbegin(); it != limbs.rend(); ++it) {
    std::string part = std::to_string(*it);
    s += std::string(9 - part.size(), '0') + part;
  }
  s.erase(0, s.find_first_not_of('0'));
  Exact e;
  e.exp10 = static_cast<int>(s.size()) + (q < 0 ? q : 0);
  s.erase(s.find_last_not_of('0') + 1);
  e.digits = s;
  return e;
}

// Keeps `keep` leading digits (keep may be 0 or less), half to even.
Exact round_ref(const Exact& v, int keep) {
  if (keep >= static_cast<int>(v.digits.size())) return v;
  if (keep < 0) return {};
  Exact r{v.digits.substr(0, static_cast<std::size_t>(keep)), v.exp10};
  const std::string rest = v.digits.substr(static_cast<std::size_t>(keep));
  const int cmp = rest[0] != '5' ? (rest[0] < '5' ? -1 : 1) : (rest.size() > 1 ? 1 : 0);
  const bool odd = !r.digits.empty() && (r.digits.back() - '0') % 2 == 1;
  if (cmp > 0 || (cmp == 0 && odd)) {
    int i = static_cast<int>(r.digits.size()) - 1;
    while (i >= 0 && r.digits[i] == '9') r.digits[i--] = '0';
    if (i >= 0) {
      ++r.digits[i];
    } else {
      r.digits.insert(r.digits.begin(), '1');
      ++r.exp10;
    }
  }
  r.digits.erase(r.digits.find_last_not_of('0') + 1);
  if (r.digits.empty()) r.exp10 = 0;
  return r;
}

char digit(const Exact& r, int i) {
  return i >= 0 && i < static_cast<int>(r.digits.size()) ? r.digits[i] : '0';
}

std::string right(const std::string& s, int w) {
  return std::string(static_cast<std::size_t>(w) - s.size(), ' ') + s;
}

// Fw.d text, or nothing when it does not fit.
std::optional<std::string> ref_fixed(const Exact& v, int d, bool neg, int w) {
  const Exact r = round_ref(v, v.exp10 + d);
  std::string int_part, decimals;
  for (int i = 0; i < r.exp10; ++i) int_part += digit(r, i);
  for (int j = 0; j < d; ++j) decimals += digit(r, r.exp10 + j);
  const std::string sign = neg ? "-" : "";
  const std::string full = sign + (int_part.empty() ? "0" : int_part) + "." + decimals;
  const std::string bare = sign + int_part + "." + decimals;
  if (static_cast<int>(full.size()) <= w) return right(full, w);
  if (static_cast<int>(bare.size()) <= w) return right(bare, w);
  return std::nullopt;
}

std::string exponent_text(int e) {
  EXPECT_LE(std::abs(e), 99);
  const int a = std::abs(e);
  return std::string("E") + (e < 0 ? '-' : '+') + static_cast<char>('0' + a / 10) + static_cast<char>('0' + a % 10);
}

std::string ref_F(float x, const Exact& v, int w, int d) {
  const bool neg = std::signbit(x) && x != 0;
  return ref_fixed(v, d, neg, w).value_or(std::string(static_cast<std::size_t>(w), '*'));
}

std::string ref_G(float x, const Exact& v, int w, int d, int k) {
  const bool neg = std::signbit(x) && x != 0;
  const std::string stars(static_cast<std::size_t>(w), '*');
  // The F form: an F field of w - 4 columns (asterisks when the value does
  // not fit in it), then four blanks.
  auto f_form = [&](int decimals, bool minus) {
    if (w <= 4) return stars;
    auto f = ref_fixed(v, decimals, minus, w - 4);
    return f.value_or(std::string(static_cast<std::size_t>(w - 4), '*')) + "    ";
  };
  if (v.digits.empty()) return f_form(d - 1, false);
  const Exact r = round_ref(v, d);
  const int e = r.exp10;
  if (e >= 0 && e <= d) return f_form(d - e, neg);
  const std::string sign = neg ? "-" : "";
  std::string text;
  if (k == 0) {
    std::string mant;
    for (int i = 0; i < d; ++i) mant += digit(r, i);
    text = sign + "0." + mant + exponent_text(e);
    if (static_cast<int>(text.size()) > w) text = sign + "." + mant + exponent_text(e);
  } else {
    const Exact r1 = round_ref(v, d + 1);
    std::string mant;
    for (int i = 1; i <= d; ++i) mant += digit(r1, i);
    text = sign + digit(r1, 0) + "." + mant + exponent_text(r1.exp10 - 1);
  }
  return static_cast<int>(text.size()) <= w ? right(text, w) : stars;
}

std::string ref_list(float x, const Exact& v) {
  return v.digits.empty() ? "  0.0000000E+00" : ref_G(x, v, 15, 7, 1);
}

// Compares one value's fields and digit routines with the reference. The F
// and G variants (decimals, digits, width around the text's own length) come
// from the generator so that rounding positions, asterisks and the optional
// leading 0 are all reached.
class Checker {
 public:
  explicit Checker(std::uint32_t seed) : gen_(seed) {}

  void check(float x) {
    const Exact v = exact_decimal(x);
    const int mag = v.digits.empty() ? 0 : v.exp10;

    ASSERT_EQ(G(14, 7, 0, x), ref_G(x, v, 14, 7, 0)) << describe(x);
    ASSERT_EQ(G(14, 6, 1, x), ref_G(x, v, 14, 6, 1)) << describe(x);
    ASSERT_EQ(L(x), ref_list(x, v)) << describe(x);

    // Fw.d with the rounding position anywhere from left of the first digit to
    // past the last one, and w within two columns of the text's length.
    const int d = std::clamp(static_cast<int>(pick(18)) - 3 - mag, 0, 160);
    const int len = std::max(mag, 1) + d + 2;
    const int wf = len - 2 + static_cast<int>(pick(5));
    ASSERT_EQ(F(wf, d, x), ref_F(x, v, wf, d)) << describe(x) << " F" << wf << "." << d;

    // Gw.d with d up to 20 (past the 64-bit path) and both scale factors.
    const int dg = 1 + static_cast<int>(pick(20));
    const int k = static_cast<int>(pick(2));
    const int wg = dg + 3 + static_cast<int>(pick(6));
    ASSERT_EQ(G(wg, dg, k, x), ref_G(x, v, wg, dg, k)) << describe(x) << " G" << wg << "." << dg << " k" << k;

    // The digit routines themselves, up to more digits than a float32 has.
    const int n = 1 + static_cast<int>(pick(120));
    Decimal r;
    round_significant(x, n, r);
    expect_same(r, round_ref(v, n), x, "significant digits", n);
    // ... and the same rounding as one integer, up to 18 digits.
    const int ni = 1 + static_cast<int>(pick(18));
    const Rounded ri = round_significant(x, ni);
    const std::string vi = ri.v == 0 ? std::string() : std::to_string(ri.v);
    if (ri.v != 0) {
      ASSERT_EQ(static_cast<int>(vi.size()), ni) << describe(x) << ", " << ni << " digits as an integer";
    }
    const Exact wi = round_ref(v, ni);
    ASSERT_EQ(vi.substr(0, vi.find_last_not_of('0') + 1), wi.digits) << describe(x) << ", " << ni << " digits as an integer";
    ASSERT_EQ(ri.exp10, wi.exp10) << describe(x) << ", " << ni << " digits as an integer";
    const int dd = static_cast<int>(pick(160));
    round_fixed(x, dd, r);
    expect_same(r, round_ref(v, v.exp10 + dd), x, "decimals", dd);
  }

  std::uint32_t pick(std::uint32_t n) { return gen_() % n; }
  std::uint32_t next() { return gen_(); }

 private:
  static std::string describe(float x) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "x = %.9g (bits %08x)", static_cast<double>(x), std::bit_cast<std::uint32_t>(x));
    return buf;
  }

  static void expect_same(const Decimal& got, const Exact& want, float x, const char* what, int n) {
    ASSERT_GE(got.ndigits, 0);
    ASSERT_LE(got.ndigits, Decimal::kMaxDigits);
    const std::string g = text_of(got);
    if (got.ndigits > 0) {
      ASSERT_NE(got.digits[0], '0') << describe(x);
    }
    ASSERT_EQ(g, want.digits) << describe(x) << ", " << n << " " << what;
    ASSERT_EQ(got.exp10, want.exp10) << describe(x) << ", " << n << " " << what;
  }

  std::mt19937 gen_;
};

TEST(NumfmtExact, RandomFloatsMatchExactExpansion) {
  Checker checker(20240611);
  // Uniform over the bit patterns: every binary exponent, subnormals included,
  // both signs; infinities and NaNs are left to the tables.
  for (int checked = 0; checked < 1000000;) {
    const std::uint32_t bits = checker.next();
    if ((bits & 0x7F800000u) == 0x7F800000u) continue;
    checker.check(std::bit_cast<float>(bits));
    if (::testing::Test::HasFatalFailure()) return;
    ++checked;
  }
}

TEST(NumfmtExact, BoundaryValuesMatchExactExpansion) {
  Checker checker(7);
  std::vector<float> values;
  // Powers of two and their neighbours: the decimal exponent estimate is
  // tightest at the bottom of a binade.
  for (std::uint32_t b = 1; b < 255; ++b) {
    const std::uint32_t bits = b << 23;
    for (std::uint32_t d : {bits - 1, bits, bits + 1}) values.push_back(std::bit_cast<float>(d));
  }
  for (std::uint32_t b = 1; b < (1u << 23); b <<= 1) values.push_back(std::bit_cast<float>(b));
  // The floats nearest to powers of ten and a few ulps around them, and the
  // values just below 10^k that round up into the next decade.
  for (int k = -45; k <= 38; ++k) {
    const float p = std::strtof(("1e" + std::to_string(k)).c_str(), nullptr);
    const std::uint32_t bits = std::bit_cast<std::uint32_t>(p);
    for (int d = -3; d <= 3; ++d) {
      const float x = std::bit_cast<float>(bits + static_cast<std::uint32_t>(d));
      if (std::isfinite(x) && x > 0) values.push_back(x);
    }
    for (const char* m : {"9.9999996e", "9.999996e", "9.99999949e", "9.9999995e"}) {
      values.push_back(std::strtof((m + std::to_string(k - 1)).c_str(), nullptr));
    }
  }
  // Load-like values: few decimals, moderate size.
  for (int i = 0; i < 20000; ++i) {
    values.push_back(static_cast<float>(static_cast<int>(checker.pick(2000001)) - 1000000) / 1000.0f);
  }
  for (float v : values) {
    for (float x : {v, -v}) {
      checker.check(x);
      if (::testing::Test::HasFatalFailure()) return;
    }
  }
}

}  // namespace
}  // namespace zark

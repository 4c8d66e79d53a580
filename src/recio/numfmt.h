// Number fields: the exact text of integers and float32 values under the edit
// descriptors Iw, Iw.m, Fw.d, Gw.d (with the scale factor 0 or 1) and the
// list-directed fields, plus NDIG and COMPACT. Allocation-free: every routine
// writes into a caller's buffer of stated size.
//
// These routines are the reference of every number's text: plain and exact,
// one character at a time. The output engine (recio/engine/) makes the same
// texts faster for millions of values and is tested against them.
//
// All float fields are exact: the digits are those of the float32 value itself,
// correctly rounded, exact ties to even. A negative zero prints as zero; an
// infinity or NaN prints as "Infinity", "-Infinity" or "NaN", right-justified
// (asterisks when the field is too narrow).
//
//   field_I(out, 5, -1, -42)      -> "  -42"
//   field_I(out, 2,  2,   7)      -> "07"
//   field_F(out, 10, 2, 12.345f)  -> "     12.35"      (12.345f is 12.3450002...)
//   field_G(out, 14, 7, 0, 1500)  -> "  1500.000    "
//   field_G(out, 14, 7, 0, 0.05f) -> " 0.5000000E-01"
//   field_G(out, 14, 6, 1, 0.001f)-> "  1.000000E-03"
//   field_list_float(out, 9.81f)  -> "   9.810000    "
//   field_list_float(out, 1e-5f)  -> "  9.9999997E-06"
#pragma once

#include <cstddef>
#include <cstdint>

namespace zark {

// Width of the list-directed fields.
inline constexpr int kListIntWidth = 12;    // 32-bit integer
inline constexpr int kListFloatWidth = 15;  // 32-bit float

// Correctly rounded decimal digits of a finite |x|:
//   |x| rounded = 0.d1 d2 ... dn x 10^exp10, d1 != 0,
// with digits[0..ndigits-1] = d1..dn; the digits past ndigits are zeros and are
// not stored. A result of zero has ndigits = 0 and exp10 = 0. A float32 has at
// most 112 significant decimal digits (the largest odd mantissa times 2^-149),
// so kMaxDigits bounds every result, whatever n or d is asked for.
struct Decimal {
  static constexpr int kMaxDigits = 112;
  char digits[kMaxDigits];  // '0'..'9', no terminator
  int ndigits;
  int exp10;
};

// |x| rounded to n significant digits (n < 1 is taken as 1).
//   round_significant(999999.96f, 6, r) -> "100000", exp10 7 (the carry adds a place)
//   round_significant(0.001f, 7, r)     -> "1000000", exp10 -2 (0.001f is 1.00000005e-3)
//   round_significant(2.5f, 1, r)       -> "2", exp10 1 (tie to even)
void round_significant(float x, int n, Decimal& out);

// The same rounding to 1 <= n <= 18 digits as one integer: |x| rounded =
// 0.v x 10^exp10 with v of exactly n digits (10^(n-1) <= v < 10^n), for a
// finite nonzero x (n is taken into 1..18); zero gives v = 0 and exp10 = 0.
//   round_significant(9.81f, 7)      -> v 9810000, exp10 1
//   round_significant(-0.00375f, 7)  -> v 3750000, exp10 -2
struct Rounded {
  std::uint64_t v;
  int exp10;
};
Rounded round_significant(float x, int n);

// |x| rounded to d digits after the decimal point (d < 0 is taken as 0).
//   round_fixed(12.345f, 2, r) -> "1235", exp10 2 (12.35)
//   round_fixed(0.125f, 2, r)  -> "12", exp10 0 (0.12: tie to even)
//   round_fixed(0.004f, 2, r)  -> ndigits 0 (zero)
void round_fixed(float x, int d, Decimal& out);

// Each field routine writes exactly w characters to out[0..w-1] (w >= 0; the
// list-directed ones their fixed width), no terminator. A text wider than its
// field gives w asterisks, except in the F form of G, whose F field of w - 4
// columns takes the asterisks and keeps its four blanks; the 0 before the
// point of a value below 1 is left out when only it does not fit:
//   field_F(out, 3, 2, 0.5f) -> ".50",  field_I(out, 2, -1, 100) -> "**"
//   field_G(out, 8, 7, 0, 1500) -> "****    "
void field_I(char* out, int w, int m, std::int64_t v);            // m < 0: no .m; Iw.0 of 0 is w blanks
void field_F(char* out, int w, int d, float x);
void field_G(char* out, int w, int d, int scale, float x);        // scale 0 or 1; d = 0 acts as d = 1
void field_list_int(char* out, std::int32_t v);                    // 12 columns: I12
void field_list_float(char* out, float x);                         // 15 columns: 1P G15.7, zero in E form

// Number of characters that n needs when printed: digits, plus one for a minus
// sign. NDIG(0) = 1, NDIG(-5) = 2, NDIG(100) = 3, NDIG(-2147483648) = 11.
int NDIG(std::int32_t n);

// Shortens the text of a real number in place (len characters, blank-padded):
// left-justifies it and removes the trailing zeros of the mantissa (the text
// before the first E, D, e or d, taken to at most 19 characters), keeping the
// point; the exponent part is kept to at most 5 characters. A text without a
// point is only left-justified.
//   "   9.81000    " -> "9.81", " 0.5000000E-01" -> "0.5E-01", "  1500.000" -> "1500."
void COMPACT(char* s, int len);

}  // namespace zark

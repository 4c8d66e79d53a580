// The number fields of the format engine and the list-directed writer:
// digits first, layout second, every digit exact. A float32 is m * 2^q with
// m < 2^24; its decimal digits come from one of two exact routes:
//  - scaling m * 2^q by 10^s with 64/128-bit integers (a table of powers of
//    five, shifts, one 128-bit division for large values), keeping the exact
//    remainder class for the round-half-even decision; it serves every
//    rounding to at most 18 significant digits and the F fields whose value
//    times 10^d fits in 64 bits;
//  - otherwise, expanding m * 2^q into all of its (at most 112) decimal
//    digits with a fixed 384-bit integer and rounding the digit string.
// The F, G and E layouts and the list-directed fields are built on the
// digits, one character at a time. This is the reference of every number's
// text; the output engine (recio/engine/) makes the same texts faster for
// bulk output and is tested against these routines.
#include "recio/numfmt.h"

#include <array>
#include <bit>
#include <cstring>

namespace zark {
namespace {

__extension__ typedef unsigned __int128 u128;
using u64 = std::uint64_t;
using u32 = std::uint32_t;

// |x| = m * 2^q for a finite nonzero float32 (bits without the sign).
struct Binary {
  u32 m;
  int q;
};

Binary decode(u32 bits) {
  u32 frac = bits & 0x7FFFFFu;
  int biased = static_cast<int>(bits >> 23);
  if (biased == 0) return {frac, -149};
  return {frac | 0x800000u, biased - 150};
}

constexpr int kMaxPow5 = 55;  // 5^55 < 2^128

constexpr std::array<u128, kMaxPow5 + 1> kPow5 = [] {
  std::array<u128, kMaxPow5 + 1> p{};
  p[0] = 1;
  for (int i = 1; i <= kMaxPow5; ++i) p[i] = p[i - 1] * 5;
  return p;
}();

constexpr std::array<u64, 28> kPow5Small = [] {  // 5^27 < 2^64
  std::array<u64, 28> p{};
  p[0] = 1;
  for (int i = 1; i < 28; ++i) p[i] = p[i - 1] * 5;
  return p;
}();

constexpr std::array<u64, 20> kPow10 = [] {
  std::array<u64, 20> p{};
  p[0] = 1;
  for (int i = 1; i < 20; ++i) p[i] = p[i - 1] * 10;
  return p;
}();

// floor(e * log10(2)), exact for |e| <= 2620.
constexpr int floor_log10_pow2(int e) { return (e * 315653) >> 20; }

// What an integer part leaves behind, relative to one half of its last unit.
enum Rest : int { kExact, kBelowHalf, kHalf, kAboveHalf };

// Branch-free: the digits of random data make these comparisons unpredictable.
Rest classify(u64 rem, u64 half) {
  return static_cast<Rest>((rem != 0) + (rem >= half) + (rem > half));
}

bool scale_wide(u32 m, int q, int s, u64& floor, Rest& rest);

// floor(m * 2^q * 10^s) and its remainder class, or false when the result does
// not fit in 64 bits or the power of five not in 128.
bool scale_exact(u32 m, int q, int s, u64& floor, Rest& rest) {
  // The common case of everyday magnitudes: m * 5^s < 2^64 (m < 2^24,
  // 5^17 < 2^40) and a right shift of less than 64 bits.
  if (s >= 0 && s <= 17 && q + s < 0 && q + s > -64) {
    const u64 prod = m * kPow5Small[s];
    const int sh = -(q + s);
    floor = prod >> sh;
    rest = classify(prod & ((u64{1} << sh) - 1), u64{1} << (sh - 1));
    return true;
  }
  return scale_wide(m, q, s, floor, rest);
}

// m * 2^q * 10^s for s >= 0: the product m * 5^s, in 128 bits, shifted by
// q + s.
bool scale_up(u32 m, int q, int s, u64& floor, Rest& rest) {
  if (s > kMaxPow5) return false;
  const u128 p = kPow5[s];
  const int t = q + s;  // the value is m * 5^s * 2^t
  if (t >= 0) {
    if ((p >> 64) != 0 || t >= 64) return false;
    const u128 prod = static_cast<u128>(m) * static_cast<u64>(p);
    if ((prod >> (64 - t)) != 0) return false;
    floor = static_cast<u64>(prod << t);
    rest = kExact;
    return true;
  }
  // m * 5^s = hi * 2^64 + lo, hi < 2^89; shift it right by sh.
  const int sh = -t;
  const u128 a = static_cast<u128>(m) * static_cast<u64>(p);
  const u128 hi = static_cast<u128>(m) * static_cast<u64>(p >> 64) + (a >> 64);
  const u64 lo = static_cast<u64>(a);
  if (sh < 64) {
    if ((hi >> sh) != 0) return false;
    floor = (static_cast<u64>(hi) << (64 - sh)) | (lo >> sh);
    rest = classify(lo & ((u64{1} << sh) - 1), u64{1} << (sh - 1));
    return true;
  }
  const int sh2 = sh - 64;  // floor = hi >> sh2
  if (sh2 == 0) {
    if ((hi >> 64) != 0) return false;
    floor = static_cast<u64>(hi);
    rest = classify(lo, u64{1} << 63);
    return true;
  }
  if (sh2 >= 90) {  // the whole product lies below half a unit
    floor = 0;
    rest = kBelowHalf;
    return true;
  }
  const u128 f = hi >> sh2;
  if ((f >> 64) != 0) return false;
  floor = static_cast<u64>(f);
  const u128 rem_hi = hi & ((u128{1} << sh2) - 1);
  const u128 half_hi = u128{1} << (sh2 - 1);
  if (rem_hi > half_hi) {
    rest = kAboveHalf;
  } else if (rem_hi < half_hi) {
    rest = (rem_hi == 0 && lo == 0) ? kExact : kBelowHalf;
  } else {
    rest = lo == 0 ? kHalf : kAboveHalf;
  }
  return true;
}

// m * 2^q * 10^s for s < 0: one 128-bit division by 5^-s.
bool scale_down(u32 m, int q, int s, u64& floor, Rest& rest) {
  // The value is m * 2^(q-u) / 5^u with u = -s.
  const int u = -s;
  if (u > kMaxPow5) return false;
  const int t = q - u;
  u128 num = m;
  u128 den = kPow5[u];
  if (t >= 0) {
    if (t > 104) return false;
    num <<= t;
  } else {
    if (-t >= 128 || (den >> (128 + t)) != 0) return false;
    den <<= -t;
  }
  const u128 f = num / den;
  if ((f >> 64) != 0) return false;
  const u128 rem = num - f * den;
  floor = static_cast<u64>(f);
  if (rem == 0) {
    rest = kExact;
  } else {
    const u128 other = den - rem;
    rest = rem < other ? kBelowHalf : rem == other ? kHalf : kAboveHalf;
  }
  return true;
}

// scale_exact beyond the common case: 128-bit products and quotients. Kept
// out of line, so that the common case stays small enough to be inlined
// into the number fields.
[[gnu::noinline]] bool scale_wide(u32 m, int q, int s, u64& floor, Rest& rest) {
  return s >= 0 ? scale_up(m, q, s, floor, rest) : scale_down(m, q, s, floor, rest);
}

// |x| truncated to n significant digits: |x| = 0.digits(rest) x 10^exp10.
struct Truncated {
  u64 digits;
  int exp10;
  Rest rest;
};

// Removes the last digit, folding it into the rest: the old rest counts as a
// little more than the digit itself.
void drop_digit(Truncated& t) {
  const u64 low = t.digits % 10;
  t.digits /= 10;
  const bool sticky = t.rest != kExact;
  t.rest = static_cast<Rest>((low != 0 || sticky) + (low >= 5) + (low > 5 || (low == 5 && sticky)));
}

// 1 <= n <= 18. False when the 64/128-bit scaling does not reach (expand_exact then).
[[gnu::always_inline]] inline bool truncate_scaled(Binary b, int n, Truncated& t) {
  const int e2 = b.q + std::bit_width(b.m) - 1;  // 2^e2 <= |x| < 2^(e2+1)
  // 10^(e-1) <= |x| < 10^(e+1): scaling by 10^(n-e) gives n or n+1 digits.
  const int e = floor_log10_pow2(e2) + 1;
  if (!scale_exact(b.m, b.q, n - e, t.digits, t.rest)) return false;
  t.exp10 = e;
  if (t.digits >= kPow10[n]) {
    drop_digit(t);
    ++t.exp10;
  }
  return true;
}

constexpr char kPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// The n decimal digits of v (v < 10^n), leading zeros included.
void write_digits(u64 v, int n, char* dst) {
  char* p = dst + n;
  while (n >= 2) {
    const unsigned r = static_cast<unsigned>(v % 100);
    v /= 100;
    p -= 2;
    p[0] = kPairs[2 * r];
    p[1] = kPairs[2 * r + 1];
    n -= 2;
  }
  if (n == 1) *--p = static_cast<char>('0' + v % 10);
}

int count_digits(u64 v) {
  int n = 1;
  while (n < 20 && v >= kPow10[n]) ++n;
  return n;
}

// Rounds a truncation of n digits to n digits, half to even; returns exp10.
int round_value(const Truncated& t, int n, u64& v) {
  v = t.digits + ((t.rest == kAboveHalf) | ((t.rest == kHalf) & (t.digits & 1)));
  if (v == kPow10[n]) {  // 99..9 carried into a new leading digit
    v = kPow10[n - 1];
    return t.exp10 + 1;
  }
  return t.exp10;
}

void set_digits(u64 v, int n, int exp10, Decimal& out) {
  write_digits(v, n, out.digits);
  out.ndigits = n;
  out.exp10 = exp10;
}

// Multiplies the little-endian base-2^32 integer a (len limbs) by f in place.
void mul_small(u32* a, int& len, u32 f) {
  u64 carry = 0;
  for (int i = 0; i < len; ++i) {
    const u64 x = static_cast<u64>(a[i]) * f + carry;
    a[i] = static_cast<u32>(x);
    carry = x >> 32;
  }
  if (carry != 0) a[len++] = static_cast<u32>(carry);
}

// Divides a by d in place and returns the remainder.
u32 div_small(u32* a, int& len, u32 d) {
  u64 rem = 0;
  for (int i = len - 1; i >= 0; --i) {
    const u64 x = (rem << 32) | a[i];
    a[i] = static_cast<u32>(x / d);
    rem = x % d;
  }
  while (len > 0 && a[len - 1] == 0) --len;
  return static_cast<u32>(rem);
}

// All significant digits of m * 2^q, trailing zeros dropped. For q < 0 the
// value is (m * 5^-q) * 10^q; m * 5^149 < 2^370 fits in twelve limbs.
void expand_exact(Binary b, Decimal& out) {
  u32 a[12] = {};
  int len = 0;
  int shift10 = 0;
  if (b.q >= 0) {
    const int word = b.q / 32;
    const int bit = b.q % 32;
    a[word] = b.m << bit;
    if (bit != 0) a[word + 1] = b.m >> (32 - bit);
    len = word + 2;
    while (len > 0 && a[len - 1] == 0) --len;
  } else {
    a[0] = b.m;
    len = 1;
    constexpr u32 kPow5_13 = 1220703125;  // the largest power of five below 2^32
    int k = -b.q;
    for (; k >= 13; k -= 13) mul_small(a, len, kPow5_13);
    if (k > 0) mul_small(a, len, static_cast<u32>(kPow5[k]));
    shift10 = b.q;
  }
  u32 chunk[13];  // base 10^9, least significant first; 112 digits need 13
  int nchunk = 0;
  while (len > 0) chunk[nchunk++] = div_small(a, len, 1000000000);
  int top = count_digits(chunk[nchunk - 1]);
  write_digits(chunk[nchunk - 1], top, out.digits);
  int n = top;
  for (int i = nchunk - 2; i >= 0; --i, n += 9) write_digits(chunk[i], 9, out.digits + n);
  out.exp10 = n + shift10;
  while (out.digits[n - 1] == '0') --n;
  out.ndigits = n;
}

void set_zero(Decimal& r) {
  r.ndigits = 0;
  r.exp10 = 0;
}

// Keeps the first `keep` digits of an exact expansion (trailing zeros
// dropped), rounding half to even. keep may be 0 or negative.
void round_expansion(Decimal& r, int keep) {
  if (keep >= r.ndigits) return;
  if (keep < 0) {
    set_zero(r);
    return;
  }
  const char next = r.digits[keep];
  bool up = next > '5';
  if (next == '5') {
    // The expansion ends in a nonzero digit, so more digits mean more than half.
    up = keep + 1 < r.ndigits || (keep > 0 && (r.digits[keep - 1] - '0') % 2 != 0);
  }
  r.ndigits = keep;
  if (!up) {
    if (keep == 0) set_zero(r);
    return;
  }
  int i = keep - 1;
  while (i >= 0 && r.digits[i] == '9') r.digits[i--] = '0';
  if (i >= 0) {
    ++r.digits[i];
  } else {  // all nines, or nothing kept: a 1 in the next place up
    r.digits[0] = '1';
    r.ndigits = 1;
    ++r.exp10;
  }
}

// The digits that the G layout of |x| with d digits needs: the rounding to d
// digits, or for the E form under the scale factor 1 the fresh rounding to
// d + 1 digits. Returns the exponent of the rounding to d digits, which
// chooses the form. One truncation to d + 1 digits serves both roundings.
int g_digits(Binary b, int d, bool scale1, Decimal& out) {
  Truncated t;
  if (d <= 17 && truncate_scaled(b, d + 1, t)) {
    Truncated td = t;
    drop_digit(td);
    u64 v;
    const int e = round_value(td, d, v);
    if (scale1 && (e < 0 || e > d)) {
      const int e1 = round_value(t, d + 1, v);
      set_digits(v, d + 1, e1, out);
    } else {
      set_digits(v, d, e, out);
    }
    return e;
  }
  expand_exact(b, out);
  Decimal rd = out;
  round_expansion(rd, d);
  const int e = rd.exp10;
  if (scale1 && (e < 0 || e > d)) {
    round_expansion(out, d + 1);
  } else {
    out = rd;
  }
  return e;
}

// Fields are short: plain loops beat calls to memset and memcpy here.
void fill(char* out, int w, char c) {
  for (int i = 0; i < w; ++i) out[i] = c;
}

// Writes digits from .. from + count - 1 of r: zeros before the first digit
// and past the stored ones. Returns the end.
char* put_digits(char* p, const Decimal& r, int from, int count) {
  int i = from;
  const int end = from + count;
  for (; i < 0 && i < end; ++i) *p++ = '0';
  const int stored_end = end < r.ndigits ? end : r.ndigits;
  for (; i < stored_end; ++i) *p++ = r.digits[i];
  for (; i < end; ++i) *p++ = '0';
  return p;
}

// F layout of r with `dec` decimals in w columns; false when it does not fit.
// The 0 before the point of a value below 1 is written only when there is room.
bool put_fixed(char* out, int w, const Decimal& r, int dec, bool neg) {
  const int int_digits = r.exp10 > 0 ? r.exp10 : 0;
  int len = (neg ? 1 : 0) + int_digits + 1 + dec;
  const bool lead0 = int_digits == 0 && len < w;
  if (lead0) ++len;
  if (len > w) return false;
  fill(out, w - len, ' ');
  char* p = out + (w - len);
  if (neg) *p++ = '-';
  if (lead0) *p++ = '0';
  p = put_digits(p, r, 0, int_digits);
  *p++ = '.';
  put_digits(p, r, r.exp10, dec);
  return true;
}

// "E", the exponent's sign and two digits: float32 exponents stay within 99.
void put_exponent(char* p, int e) {
  p[0] = 'E';
  p[1] = e < 0 ? '-' : '+';
  const int a = e < 0 ? -e : e;
  p[2] = static_cast<char>('0' + a / 10);
  p[3] = static_cast<char>('0' + a % 10);
}

// E layout, scale factor 0: 0.d1...dd E+ee, the 0 only when there is room.
bool put_exp0(char* out, int w, const Decimal& r, int d, bool neg) {
  int len = (neg ? 1 : 0) + 1 + d + 4;
  const bool lead0 = len < w;
  if (lead0) ++len;
  if (len > w) return false;
  fill(out, w - len, ' ');
  char* p = out + (w - len);
  if (neg) *p++ = '-';
  if (lead0) *p++ = '0';
  *p++ = '.';
  p = put_digits(p, r, 0, d);
  put_exponent(p, r.exp10);
  return true;
}

// E layout, scale factor 1: d1.d2...d(d+1) E+ee from a rounding to d + 1 digits.
bool put_exp1(char* out, int w, const Decimal& r, int d, bool neg) {
  const int len = (neg ? 1 : 0) + 2 + d + 4;
  if (len > w) return false;
  fill(out, w - len, ' ');
  char* p = out + (w - len);
  if (neg) *p++ = '-';
  p = put_digits(p, r, 0, 1);
  *p++ = '.';
  p = put_digits(p, r, 1, d);
  put_exponent(p, r.exp10 - 1);
  return true;
}

// Infinity or NaN; `bits` without the sign.
void put_special(char* out, int w, bool neg, u32 bits) {
  const char* s = bits > 0x7F800000u ? "NaN" : neg ? "-Infinity" : "Infinity";
  const int len = static_cast<int>(std::strlen(s));
  if (len > w) {
    fill(out, w, '*');
    return;
  }
  fill(out, w - len, ' ');
  std::memcpy(out + (w - len), s, static_cast<std::size_t>(len));
}

}  // namespace

void round_significant(float x, int n, Decimal& out) {
  const u32 bits = std::bit_cast<u32>(x) & 0x7FFFFFFFu;
  if (bits == 0) {
    set_zero(out);
    return;
  }
  if (n < 1) n = 1;
  const Binary b = decode(bits);
  Truncated t;
  if (n <= 18 && truncate_scaled(b, n, t)) {
    u64 v;
    const int e = round_value(t, n, v);
    set_digits(v, n, e, out);
    return;
  }
  expand_exact(b, out);
  round_expansion(out, n);
}

Rounded round_significant(float x, int n) {
  const u32 bits = std::bit_cast<u32>(x) & 0x7FFFFFFFu;
  if (bits == 0) return {0, 0};
  n = n < 1 ? 1 : n > 18 ? 18 : n;
  const Binary b = decode(bits);
  Truncated t;
  u64 v;
  if (truncate_scaled(b, n, t)) {
    const int e = round_value(t, n, v);
    return {v, e};
  }
  Decimal r;
  expand_exact(b, r);
  round_expansion(r, n);
  v = 0;
  for (int i = 0; i < n; ++i) v = v * 10 + static_cast<u64>(i < r.ndigits ? r.digits[i] - '0' : 0);
  return {v, r.exp10};
}

void round_fixed(float x, int d, Decimal& out) {
  const u32 bits = std::bit_cast<u32>(x) & 0x7FFFFFFFu;
  if (bits == 0) {
    set_zero(out);
    return;
  }
  // A float32 has at most 149 decimals, so more decimals change nothing.
  if (d < 0) d = 0;
  if (d > 149) d = 149;
  const Binary b = decode(bits);
  u64 v;
  Rest rest;
  if (scale_exact(b.m, b.q, d, v, rest)) {
    const bool up = rest == kAboveHalf || (rest == kHalf && (v & 1) != 0);
    if (!(up && v == ~u64{0})) {
      v += up ? 1 : 0;
      if (v == 0) {
        set_zero(out);
        return;
      }
      const int n = count_digits(v);
      set_digits(v, n, n - d, out);
      return;
    }
  }
  expand_exact(b, out);
  round_expansion(out, out.exp10 + d);
}

void field_I(char* out, int w, int m, std::int64_t v) {
  if (w <= 0) return;
  const bool neg = v < 0;
  u64 a = neg ? u64{0} - static_cast<u64>(v) : static_cast<u64>(v);
  char buf[20];
  int nd = 0;
  while (a != 0) {
    buf[19 - nd++] = static_cast<char>('0' + a % 10);
    a /= 10;
  }
  const int min_digits = m < 0 ? 1 : m;  // Iw.0 of zero has no digits at all
  const int digits = nd > min_digits ? nd : min_digits;
  const int len = digits + (neg ? 1 : 0);
  if (len > w) {
    fill(out, w, '*');
    return;
  }
  char* p = out;
  fill(p, w - len, ' ');
  p += w - len;
  if (neg) *p++ = '-';
  fill(p, digits - nd, '0');
  p += digits - nd;
  std::memcpy(p, buf + 20 - nd, static_cast<std::size_t>(nd));
}

void field_F(char* out, int w, int d, float x) {
  if (w <= 0) return;
  const u32 raw = std::bit_cast<u32>(x);
  const u32 bits = raw & 0x7FFFFFFFu;
  const bool neg = (raw >> 31) != 0 && bits != 0;
  if (bits >= 0x7F800000u) {
    put_special(out, w, neg, bits);
    return;
  }
  if (d < 0) d = 0;
  Decimal r;
  round_fixed(x, d, r);
  if (!put_fixed(out, w, r, d, neg)) fill(out, w, '*');
}

void field_G(char* out, int w, int d, int scale, float x) {
  if (w <= 0) return;
  const u32 raw = std::bit_cast<u32>(x);
  const u32 bits = raw & 0x7FFFFFFFu;
  const bool neg = (raw >> 31) != 0 && bits != 0;
  if (bits >= 0x7F800000u) {
    put_special(out, w, neg, bits);
    return;
  }
  if (d < 1) d = 1;
  Decimal r;
  int dec = d - 1;  // decimals of the F form
  if (bits == 0) {
    set_zero(r);
  } else {
    const int e = g_digits(decode(bits), d, scale != 0, r);
    if (e < 0 || e > d) {
      const bool fits = scale == 0 ? put_exp0(out, w, r, d, neg) : put_exp1(out, w, r, d, neg);
      if (!fits) fill(out, w, '*');
      return;
    }
    dec = d - e;
  }
  // The F form is an F field of w - 4 columns and four blanks: a value too
  // wide for it fills that field with asterisks, and the blanks stay.
  if (w <= 4) {
    fill(out, w, '*');
    return;
  }
  if (!put_fixed(out, w - 4, r, dec, neg)) fill(out, w - 4, '*');
  fill(out + w - 4, 4, ' ');
}

void field_list_int(char* out, std::int32_t v) { field_I(out, kListIntWidth, -1, v); }

// G15.7 under 1P, except that zero shows in E form.
void field_list_float(char* out, float x) {
  if ((std::bit_cast<u32>(x) & 0x7FFFFFFFu) == 0) {
    std::memcpy(out, "  0.0000000E+00", kListFloatWidth);
    return;
  }
  field_G(out, kListFloatWidth, 7, 1, x);
}

int NDIG(std::int32_t n) {
  u32 a = n < 0 ? 0u - static_cast<u32>(n) : static_cast<u32>(n);
  int count = 1;
  while (a >= 10) {
    a /= 10;
    ++count;
  }
  return count + (n < 0 ? 1 : 0);
}

void COMPACT(char* s, int len) {
  // Works on the text as if left-justified (t = s + first, n characters up to
  // the last nonblank) and writes the result once, left to right.
  int first = 0;
  while (first < len && s[first] == ' ') ++first;
  if (first == len) return;
  int n = len - first;
  const char* t = s + first;
  while (t[n - 1] == ' ') --n;

  // The exponent part starts at the first exponent letter and is cut after 5
  // characters; the mantissa is the text before it, cut after 19.
  int c = 0;
  while (c < n && t[c] != 'E' && t[c] != 'D' && t[c] != 'e' && t[c] != 'd') ++c;
  int man_len = c < 19 ? c : 19;
  int point = 0;
  while (point < man_len && t[point] != '.') ++point;
  int exp_len = 0;
  if (point == man_len) {  // no point: the text only moves to column 1
    man_len = n;
  } else {
    while (man_len > point + 1 && t[man_len - 1] == '0') --man_len;
    while (man_len > 0 && t[man_len - 1] == ' ') --man_len;
    exp_len = n - c < 5 ? n - c : 5;
    while (exp_len > 0 && t[c + exp_len - 1] == ' ') --exp_len;
  }
  // Every character moves left or stays, so copying upwards is safe.
  int k = 0;
  for (int i = 0; i < man_len; ++i) s[k++] = t[i];
  for (int i = 0; i < exp_len; ++i) s[k++] = t[c + i];
  while (k < len) s[k++] = ' ';
}

}  // namespace zark

// Number fields as whole words. Every layout here is little-endian (first
// column in the lowest byte of a word); elsewhere, and for infinities and
// NaNs, the record layer's own field routines make the text.
#include "recio/engine/packed_fields.h"

#include <bit>

#include "recio/engine/fast_digits.h"
#include "recio/numfmt.h"

namespace zark::engine {
namespace {

using u64 = std::uint64_t;
using u32 = std::uint32_t;

constexpr bool kLittle = std::endian::native == std::endian::little;
constexpr u64 kBlanks = 0x2020202020202020ull;

// The eight decimal digits of v < 10^8 as eight characters in memory order
// (first digit in the lowest byte): both four-digit halves, then all four
// pairs, are split at once in the lanes of one 64-bit word.
u64 encode8(u32 v) {
  const u64 halves = (v / 10000) | (static_cast<u64>(v % 10000) << 32);
  const u64 hundreds = ((halves * 10486) >> 20) & 0x0000007F0000007Full;  // lane / 100
  const u64 pairs = hundreds | ((halves - hundreds * 100) << 16);
  const u64 tens = ((pairs * 103) >> 10) & 0x000F000F000F000Full;  // lane / 10
  const u64 digits = tens | ((pairs - tens * 10) << 8);
  return digits + 0x3030303030303030ull;
}

// Eight characters as a word in memory order.
constexpr u64 word_of(const char (&s)[9]) {
  u64 w = 0;
  for (int i = 7; i >= 0; --i) w = w << 8 | static_cast<unsigned char>(s[i]);
  return w;
}

// "E", the exponent's sign and two digits (float32 exponents stay within 99),
// as the low four bytes of a word.
u64 exponent_word(int e) {
  const u32 a = static_cast<u32>(e < 0 ? -e : e);
  return 'E' | (static_cast<u64>(e < 0 ? '-' : '+') << 8) | (u64{'0' + a / 10} << 16) | (u64{'0' + a % 10} << 24);
}

// The record layer's own field, as words.
ListFloatWords plain_list_float(float x) {
  char f[16];
  field_list_float(f, x);
  ListFloatWords w;
  std::memcpy(&w.head, f, 8);
  std::memcpy(&w.tail, f + 7, 8);
  return w;
}

// The E form of the list-directed field: a blank, the sign, d1.d2..d8 and
// E+ee, from the rounding of |x| to 8 digits.
ListFloatWords list_float_e_form(float x, bool neg) {
  const Rounded r = round_digits(x, 8);
  const u64 sign = neg ? '-' : ' ';
  const u64 digits = encode8(static_cast<u32>(r.v));
  return {0x20 | sign << 8 | (digits & 0xFF) << 16 | u64{'.'} << 24 | (digits >> 8) << 32,
          (digits >> 32) | exponent_word(r.exp10 - 1) << 32};
}

// COMPACT of a G14.7 field keeps the sign, the digits before the point, the
// point, the digits after it up to the last nonzero one and, in E form, the
// exponent. Built here from the 7 digits v (d1 not 0) of 0.d1..d7 x 10^e in
// one 64-bit word and stored with whole-word writes over 16 blanks at out.
std::size_t lay_out_compact7(char* out, bool neg, u64 v, int e) {
  std::memcpy(out, &kBlanks, 8);
  std::memcpy(out + 8, &kBlanks, 8);
  const u64 digits = encode8(static_cast<u32>(v)) >> 8;  // d1..d7, then a zero byte
  // The low n bytes of a word, for 0 <= n <= 8.
  auto low = [](int n) { return n >= 8 ? ~u64{0} : (u64{1} << (8 * n)) - 1; };
  // Digits up to the last nonzero one (d1 is never 0).
  const int kept = (64 - std::countl_zero(digits - 0x0030303030303030ull) + 7) / 8;
  char* p = out;
  if (neg) *p++ = '-';
  if (e >= 1 && e <= 7) {
    // d1..de, the point, then the decimals that are kept: at most 8 bytes.
    const int dec = kept > e ? kept - e : 0;
    const int len = e + 1 + dec;
    u64 text = (digits & low(e)) | (u64{'.'} << (8 * e));
    if (dec > 0) text |= ((digits >> (8 * e)) & low(dec)) << (8 * (e + 1));
    text = (text & low(len)) | (kBlanks & ~low(len));
    std::memcpy(p, &text, 8);
    return static_cast<std::size_t>(p - out + len);
  }
  // "0." and the kept digits, then for the E form the exponent.
  p[0] = '0';
  p[1] = '.';
  const u64 text = (digits & low(kept)) | (kBlanks & ~low(kept));
  std::memcpy(p + 2, &text, 8);
  p += 2 + kept;
  if (e != 0) {
    const u64 exponent = exponent_word(e);
    std::memcpy(p, &exponent, 4);
    p += 4;
  }
  return static_cast<std::size_t>(p - out);
}

}  // namespace

// The list-directed float field is G15.7 under 1P, except that zero shows in
// E form. In F form (0 <= e <= 7) columns 4 to 11 hold the 7 digits with the
// point after the first e of them, then four blanks.
ListFloatWords list_float_words(float x) {
  const u32 raw = std::bit_cast<u32>(x);
  const u32 bits = raw & 0x7FFFFFFFu;
  if (!kLittle || bits >= 0x7F800000u) return plain_list_float(x);
  if (bits == 0) return {word_of("  0.0000"), word_of("0000E+00")};
  const bool neg = (raw >> 31) != 0;
  const Rounded r = round_digits(x, 7);
  const int e = r.exp10;
  if (e < 0 || e > 7) return list_float_e_form(x, neg);
  // In front stand two blanks and the sign, or for e = 0 a blank, the sign and a 0.
  const u64 sign = neg ? '-' : ' ';
  const u64 digits = encode8(static_cast<u32>(r.v)) >> 8;  // 7 digits, a zero byte
  const int at = 8 * e;
  const u64 text = (digits & ((u64{1} << at) - 1)) | (u64{'.'} << at) | (((digits >> at) << 8) << at);
  const u64 front = e > 0 ? (0x2020 | sign << 16) : (0x20 | sign << 8 | u64{'0'} << 16);
  return {front | text << 24, (text >> 32) | u64{0x20202020} << 32};
}

// Up to eight digits come from one word of digits whose leading zeros turn
// into blanks.
void list_int_field(char* out, std::int32_t v) {
  const u32 a = v < 0 ? 0u - static_cast<u32>(v) : static_cast<u32>(v);
  if (!kLittle || a >= 100000000u) {
    field_list_int(out, v);
    return;
  }
  u64 digits = encode8(a);
  // Leading zeros, in the low bytes; zero itself keeps its last digit.
  const int lead = a == 0 ? 7 : std::countr_zero(digits - 0x3030303030303030ull) / 8;
  const u64 mask = lead == 0 ? 0 : ~u64{0} >> (64 - 8 * lead);
  digits = (digits & ~mask) | (kBlanks & mask);
  std::memcpy(out, &kBlanks, 4);
  std::memcpy(out + 4, &digits, 8);
  if (v < 0) out[3 + lead] = '-';
}

std::size_t compact_G14_7(char* out, float x) {
  const u32 raw = std::bit_cast<u32>(x);
  const u32 bits = raw & 0x7FFFFFFFu;
  if (kLittle && bits == 0) {  // "0." (of either sign)
    constexpr u64 kZero = 0x2020202020202E30ull;
    std::memcpy(out, &kZero, 8);
    std::memcpy(out + 8, &kBlanks, 8);
    return 2;
  }
  if (!kLittle || bits >= 0x7F800000u) {
    char f[24];
    std::memset(f, ' ', sizeof f);
    field_G(f, 14, 7, 0, x);
    COMPACT(f, 24);
    std::memcpy(out, f, 16);
    std::size_t n = 14;
    while (n > 0 && f[n - 1] == ' ') --n;
    return n;
  }
  const Rounded r = round_digits(x, 7);
  return lay_out_compact7(out, (raw >> 31) != 0, r.v, r.exp10);
}

}  // namespace zark::engine

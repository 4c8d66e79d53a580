// The rounding of a float32 to 7 or 8 significant digits in double
// arithmetic, for the magnitudes of everyday loads. It declines the others,
// which the exact routine of the record layer rounds (round_significant in
// recio/numfmt.h): the result is the same either way.
//
//   round_digits(9.81f, 7)      -> v 9810000, exp10 1     (in double)
//   round_digits(2.5e-5f, 8)    -> v 25000000, exp10 -4   (in double)
//   round_digits(1.25e8f, 7)    -> v 1250000, exp10 9     (declined: exact routine)
#pragma once

#include <array>
#include <bit>
#include <cfloat>
#include <cstdint>
#include <limits>

#include "recio/numfmt.h"

namespace zark::engine {

// |x| rounded to n (7 or 8) significant digits, half to even: v of n digits
// and exp10 with |x| ~ 0.v x 10^exp10, as round_significant(x, n) gives them.
// `bits` is a float32 without its sign. Returns false, and leaves v and exp10
// alone, for zero, subnormals, infinities, NaNs and magnitudes outside about
// 10^(n-13) .. 10^n, and where double arithmetic is carried out in a wider
// format (it would round twice).
inline bool round_in_double(std::uint32_t bits, int n, std::uint64_t& v, int& exp10);

// How: |x| = m * 2^q with m < 2^24. Scaled by 10^k = 5^k * 2^k with k <= 12,
// it is m * 5^k * 2^(q+k) with m * 5^k < 2^52: a double holds it without
// rounding. Scaled so that it has n digits before the point (n <= 8), it is
// below 2^52 too, and adding 2^52 and taking it away again rounds it to an
// integer, half to even (the rounding mode is never changed).

namespace detail {
inline constexpr std::array<double, 13> kPow10Double = [] {
  std::array<double, 13> p{};
  p[0] = 1;
  for (std::size_t i = 1; i < p.size(); ++i) p[i] = p[i - 1] * 10;
  return p;
}();

// floor(e * log10(2)), exact for |e| <= 2620.
inline constexpr int floor_log10_pow2(int e) { return (e * 315653) >> 20; }
}  // namespace detail

inline bool round_in_double(std::uint32_t bits, int n, std::uint64_t& v, int& exp10) {
  static_assert(std::numeric_limits<double>::is_iec559 && std::numeric_limits<float>::is_iec559);
  if constexpr (FLT_EVAL_METHOD != 0) return false;
  if (n < 1 || n > 8) return false;
  const int biased = static_cast<int>(bits >> 23);
  if (biased == 0 || biased >= 255) return false;  // zero, subnormal, infinite or NaN
  int e10 = detail::floor_log10_pow2(biased - 127) + 1;  // 10^(e10-1) <= |x| < 10^(e10+1)
  int k = n - e10;
  if (k < 0 || k >= static_cast<int>(detail::kPow10Double.size())) return false;
  const double ax = static_cast<double>(std::bit_cast<float>(bits));
  double y = ax * detail::kPow10Double[static_cast<std::size_t>(k)];  // 10^(n-1) <= y < 10^(n+1), exact
  if (y >= detail::kPow10Double[static_cast<std::size_t>(n)]) {
    if (k == 0) return false;
    --k;
    ++e10;
    y = ax * detail::kPow10Double[static_cast<std::size_t>(k)];
  }
  constexpr double kTwo52 = 4503599627370496.0;
  std::uint64_t r = static_cast<std::uint64_t>((y + kTwo52) - kTwo52);
  const auto top = static_cast<std::uint64_t>(detail::kPow10Double[static_cast<std::size_t>(n)]);
  if (r == top) {  // 99..9.5 and up carried into a new leading digit
    r = top / 10;
    ++e10;
  }
  v = r;
  exp10 = e10;
  return true;
}

// The rounding either way, for a finite nonzero x.
inline Rounded round_digits(float x, int n) {
  Rounded r;
  if (round_in_double(std::bit_cast<std::uint32_t>(x) & 0x7FFFFFFFu, n, r.v, r.exp10)) return r;
  return round_significant(x, n);
}

}  // namespace zark::engine

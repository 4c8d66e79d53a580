// Rounding to 7 or 8 digits in double arithmetic.
//
// |x| = m * 2^q with m < 2^24. Scaled by 10^k = 5^k * 2^k with k <= 12, it is
// m * 5^k * 2^(q+k) with m * 5^k < 2^52: a double holds it without rounding.
// Scaled so that it has n digits before the point (n <= 8), it is below 2^52
// too, and adding 2^52 and taking it away again rounds it to an integer, half
// to even (the rounding mode is never changed).
#include "recio/engine/fast_digits.h"

#include <array>
#include <cfloat>
#include <limits>

namespace zark::engine {
namespace {

constexpr std::array<double, 13> kPow10 = [] {
  std::array<double, 13> p{};
  p[0] = 1;
  for (std::size_t i = 1; i < p.size(); ++i) p[i] = p[i - 1] * 10;
  return p;
}();

// floor(e * log10(2)), exact for |e| <= 2620.
constexpr int floor_log10_pow2(int e) { return (e * 315653) >> 20; }

}  // namespace

bool round_in_double(std::uint32_t bits, int n, std::uint64_t& v, int& exp10) {
  static_assert(std::numeric_limits<double>::is_iec559 && std::numeric_limits<float>::is_iec559);
  if constexpr (FLT_EVAL_METHOD != 0) return false;
  if (n < 1 || n > 8) return false;
  const int biased = static_cast<int>(bits >> 23);
  if (biased == 0 || biased >= 255) return false;  // zero, subnormal, infinite or NaN
  int e10 = floor_log10_pow2(biased - 127) + 1;     // 10^(e10-1) <= |x| < 10^(e10+1)
  int k = n - e10;
  if (k < 0 || k >= static_cast<int>(kPow10.size())) return false;
  const double ax = static_cast<double>(std::bit_cast<float>(bits));
  double y = ax * kPow10[static_cast<std::size_t>(k)];  // 10^(n-1) <= y < 10^(n+1), exact
  if (y >= kPow10[static_cast<std::size_t>(n)]) {
    if (k == 0) return false;
    --k;
    ++e10;
    y = ax * kPow10[static_cast<std::size_t>(k)];
  }
  constexpr double kTwo52 = 4503599627370496.0;
  std::uint64_t r = static_cast<std::uint64_t>((y + kTwo52) - kTwo52);
  const auto top = static_cast<std::uint64_t>(kPow10[static_cast<std::size_t>(n)]);
  if (r == top) {  // 99..9.5 and up carried into a new leading digit
    r = top / 10;
    ++e10;
  }
  v = r;
  exp10 = e10;
  return true;
}

}  // namespace zark::engine

// The rounding of a float32 to 7 or 8 significant digits in double
// arithmetic, for the magnitudes of everyday loads. It declines the others,
// which the exact routine of the record layer rounds (round_significant in
// recio/numfmt.h): the result is the same either way.
//
//   round_digits(9.81f, 7)      -> v 9810000, exp10 1     (in double)
//   round_digits(2.5e-5f, 8)    -> v 25000000, exp10 -4   (in double)
//   round_digits(1.25e8f, 7)    -> v 1250000, exp10 9     (declined: exact routine)
#pragma once

#include <bit>
#include <cstdint>

#include "recio/numfmt.h"

namespace zark::engine {

// |x| rounded to n (7 or 8) significant digits, half to even: v of n digits
// and exp10 with |x| ~ 0.v x 10^exp10, as round_significant(x, n) gives them.
// `bits` is a float32 without its sign. Returns false, and leaves v and exp10
// alone, for zero, subnormals, infinities, NaNs and magnitudes outside about
// 10^(n-13) .. 10^n, and where double arithmetic is carried out in a wider
// format (it would round twice).
bool round_in_double(std::uint32_t bits, int n, std::uint64_t& v, int& exp10);

// The rounding either way, for a finite nonzero x.
inline Rounded round_digits(float x, int n) {
  Rounded r;
  if (round_in_double(std::bit_cast<std::uint32_t>(x) & 0x7FFFFFFFu, n, r.v, r.exp10)) return r;
  return round_significant(x, n);
}

}  // namespace zark::engine

// Which rows of a node array count as zero: the rules that engine.h states.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zark::engine {

// Integers: their sum, in 32-bit wrapping arithmetic, is 0.
inline bool row_is_zero(const std::int32_t* row, std::size_t n) {
  std::uint32_t sum = 0;
  for (std::size_t j = 0; j < n; ++j) sum += static_cast<std::uint32_t>(row[j]);
  return sum == 0;
}

// Floats: each compares equal to 0 (-0 does, a NaN does not). The same as
// "the sum of their absolute values, added in float32, equals 0": a sum of
// values that are not negative is at least its largest term.
inline bool row_is_zero(const float* row, std::size_t n) {
  bool zero = true;
  for (std::size_t j = 0; j < n; ++j) zero &= row[j] == 0.0f;
  return zero;
}

}  // namespace zark::engine

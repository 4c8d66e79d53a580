// A mixed pool of float32 values for comparing a fast output path with the
// format engine: zeros of both signs, infinities, NaNs, subnormals, the
// extremes, values on both sides of every rounding point where the G fields
// switch between F and E form or carry into a new digit, exact halves at
// the last digit, values whose text ends in zeros, load-like decimals and
// random bit patterns.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace zark::testing_support {

inline std::vector<float> awkward_floats(std::size_t n, std::uint32_t seed) {
  std::mt19937 gen(seed);
  std::vector<float> special;
  using lim = std::numeric_limits<float>;
  for (float x : {0.0f, -0.0f, lim::infinity(), -lim::infinity(), lim::quiet_NaN(), -lim::quiet_NaN(),
                  std::bit_cast<float>(0x7F800001u), lim::denorm_min(), -lim::denorm_min(),
                  std::bit_cast<float>(0x007FFFFFu), lim::min(), lim::max(), -lim::max(), 1.0f, -1.0f,
                  1500.0f, 2.0f, 100.0f, 0.5f, 0.25f, 1e-5f, 0.05f, 9.81f, 12345678.0f, -0.00375f,
                  1.25e8f, 0.1f, 1e7f, 9999999.0f, 99999.99f,
                  // exact halves at the seventh digit: half to even rounds up and down
                  1234567.5f, 1234568.5f, -2345678.5f, 8388607.5f}) {
    special.push_back(x);
  }
  // Around each power of ten: the float nearest to it, the values whose
  // rounding to 7 or 8 digits carries into the next decade (the F/E switch
  // of G14.7 and of the list-directed field), and a few ulps on each side.
  for (int k = -45; k <= 38; ++k) {
    for (const char* m : {"1e", "9.9999995e", "9.99999995e", "9.999999e", "9.9999999e", "1.0000005e"}) {
      const float p = std::strtof((m + std::to_string(m[0] == '9' ? k - 1 : k)).c_str(), nullptr);
      if (p == 0.0f || p == lim::infinity()) continue;
      const std::uint32_t bits = std::bit_cast<std::uint32_t>(p);
      for (int d = -2; d <= 2; ++d) {
        const float x = std::bit_cast<float>(bits + static_cast<std::uint32_t>(d));
        special.push_back(x);
        special.push_back(-x);
      }
    }
  }
  std::uniform_int_distribution<int> kind(0, 9);
  std::uniform_int_distribution<int> cents(-10000000, 10000000);
  std::uniform_real_distribution<double> decade(-6.0, 9.0);
  std::vector<float> v;
  v.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    switch (kind(gen)) {
      case 0:
        v.push_back(special[gen() % special.size()]);
        break;
      case 1:
      case 2:
        v.push_back(std::bit_cast<float>(static_cast<std::uint32_t>(gen())));  // any exponent, NaNs too
        break;
      case 3:
      case 4:
        v.push_back(static_cast<float>(cents(gen)) / 100.0f);  // typed loads
        break;
      case 5:
        v.push_back(0.0f);  // unloaded directions
        break;
      default: {
        const float x = static_cast<float>(std::pow(10.0, decade(gen)));
        v.push_back(gen() % 2 == 0 ? x : -x);
      }
    }
  }
  // Every special value at least once, spread over the pool.
  for (std::size_t i = 0; i < special.size() && i < n; ++i) v[(i * 7919) % n] = special[i];
  return v;
}

}  // namespace zark::testing_support

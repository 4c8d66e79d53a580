// Fixed-length blank-padded texts, the only string type of the model data.
//
//   text<6> t = "1.unf";    // "1.unf " (six characters, no terminator)
//   t.trimmed()             -> "1.unf"
//   t.view()                -> "1.unf " (full length, trailing blanks included)
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace zark {

template <std::size_t N>
struct text {
  std::array<char, N> c;

  text() { c.fill(' '); }
  text(std::string_view s) { assign(s); }  // NOLINT: texts are assigned from literals freely
  text(const char* s) : text(std::string_view(s)) {}

  // A shorter value is filled with blanks, a longer one is cut to N characters.
  void assign(std::string_view s) {
    std::size_t n = std::min(s.size(), N);
    std::copy_n(s.data(), n, c.data());
    std::fill(c.data() + n, c.data() + N, ' ');
  }

  static constexpr std::size_t size() { return N; }
  char* data() { return c.data(); }
  const char* data() const { return c.data(); }
  char& operator[](std::size_t i) { return c[i]; }
  char operator[](std::size_t i) const { return c[i]; }

  std::string_view view() const { return {c.data(), N}; }
  std::string_view trimmed() const {
    std::size_t n = N;
    while (n > 0 && c[n - 1] == ' ') --n;
    return {c.data(), n};
  }
  bool operator==(const text&) const = default;
};

}  // namespace zark

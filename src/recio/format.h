// Formatted output: a format is a small program of edit descriptors that turns
// a list of items into records.
//
// A format is parsed once into a Format and run any number of times. Fixed
// formats are written in code in the same notation as text formats, with
// "<>" standing for a computed width, column or repeat count whose values are
// given in order; each is checked when its descriptor is reached:
//
//   Format f("(I<>, T<>, A, T<>, A, :, T<>, A)", {d + 3, d + 7, d + 23, d + 40});
//   write_formatted(2, f, {FmtItem(k), FmtItem(x), FmtItem(y)});
//
// Descriptors: 'text' and "text" literals (a doubled quote stands for one), nH,
// A, Aw, Iw, Iw.m, Fw.d, Gw.d, kP (k = 0 or 1), nX, Tn, TLn, TRn, /, :, $ and
// groups r( ... ) with reversion. Letters in either case; blanks outside
// literals are ignored; text after the closing parenthesis is ignored.
//
//   "(/,A,I2)" with "   N = ", 7   -> records "", "   N =  7"
//   "('x',$)"                      -> "x" with no record end (a prompt)
//
// Failures end the run: a format that cannot be parsed is error 62 when it is
// run, a computed value out of range error 68, an internal write past its
// variable error 66.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "recio/text.h"

namespace zark {

// One item of a formatted write: an integer, a float32 or a text.
struct FmtItem {
  enum class Kind : std::uint8_t { Int, Float, Text };
  Kind kind;
  std::int32_t i = 0;
  float f = 0;
  std::string_view s;

  FmtItem(std::int32_t v) : kind(Kind::Int), i(v) {}  // NOLINT: items convert implicitly
  FmtItem(std::int16_t v) : kind(Kind::Int), i(v) {}  // NOLINT
  FmtItem(float v) : kind(Kind::Float), f(v) {}  // NOLINT
  FmtItem(std::string_view v) : kind(Kind::Text), s(v) {}  // NOLINT
  FmtItem(const char* v) : kind(Kind::Text), s(v) {}  // NOLINT
  FmtItem(const std::string& v) : kind(Kind::Text), s(v) {}  // NOLINT
  template <std::size_t N>
  FmtItem(const text<N>& v) : kind(Kind::Text), s(v.view()) {}  // NOLINT
};

class Format {
 public:
  // Parses `source` (leading blanks skipped, anything after the matching
  // closing parenthesis ignored). A format that cannot be parsed is kept as
  // bad and fails with error 62 when it is run.
  explicit Format(std::string_view source, std::initializer_list<int> computed = {});

  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }

  enum class Op : std::uint8_t {
    Lit, A, I, F, G, Scale, X, T, TL, TR, Slash, Colon, Dollar, Open, Close, End
  };
  struct Step {
    Op op;
    std::int32_t repeat = 1;  // data descriptors, groups and slashes
    std::int32_t w = -1;      // width (-1: none, as in A), column, count, scale
    std::int32_t d = -1;      // decimals of F and G, minimum digits of I.m (-1: none)
    std::uint32_t lit = 0, lit_len = 0;  // literal text in lits_
    std::int32_t other = 0;   // Open: index of its Close; Close: index of its Open
    // Which of w, d and repeat came from a computed value (checked when reached).
    bool computed_w = false, computed_d = false, computed_repeat = false;
  };

 private:
  friend struct FormatRun;
  std::vector<Step> steps_;
  std::string lits_;
  std::string source_;  // for messages
  std::string error_;
  std::size_t reversion_ = 0;  // step index where reversion resumes
};

// Runs `f` over `items` and emits the records to `unit` (a file unit or the
// console output -1).
void write_formatted(int unit, const Format& f, std::span<const FmtItem> items);
inline void write_formatted(int unit, const Format& f, std::initializer_list<FmtItem> items) {
  write_formatted(unit, f, std::span<const FmtItem>(items.begin(), items.size()));
}

// Internal write: the text variable var[0..len-1] is the only record; columns
// not written are blanks.
void write_internal(char* var, std::size_t len, const Format& f, std::span<const FmtItem> items);
inline void write_internal(char* var, std::size_t len, const Format& f,
                           std::initializer_list<FmtItem> items) {
  write_internal(var, len, f, std::span<const FmtItem>(items.begin(), items.size()));
}

}  // namespace zark

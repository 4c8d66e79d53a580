// Formatted output: a format is a small program of edit descriptors that turns
// a list of items into records.
//
// A format is parsed once, when it is built, and run any number of times.
// Formats written in the program are checked when the program is built: a
// text that cannot be parsed does not compile. A statement that runs more
// than once keeps its format in a function-local static. "<>" stands for a
// computed width, column or repeat count; its values are given, in order,
// each time the format runs, and each is checked when its descriptor is
// reached:
//
//   static const Format line("(I<>, T<>, A, T<>, A, :, T<>, A)");
//   write_formatted(2, line, {k, x, y}, {d + 3, d + 7, d + 23, d + 40});
//
// Descriptors: 'text' and "text" literals (a doubled quote stands for one), nH,
// A, Aw, Iw, Iw.m, Fw.d, Gw.d, kP (k = 0 or 1), nX, Tn, /, :, $ and groups
// r( ... ) with reversion. Letters in either case; blanks outside literals are
// ignored; text after the closing parenthesis is ignored.
//
//   "(/,A,I2)" with "   N = ", 7   -> records "", "   N =  7"
//   "('x',$)"                      -> "x" with no record end (a prompt)
//
// Failures end the run: a text format (Format::from_text) that cannot be
// parsed is error 62 when it is run, and so is a run given another number of
// computed values than the format takes; a computed value out of range is
// error 68, an internal write past its variable error 66.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include "recio/format_parser.h"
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
  FmtItem(float v) : kind(Kind::Float), f(v) {}  // NOLINT
  FmtItem(std::string_view v) : kind(Kind::Text), s(v) {}  // NOLINT
  FmtItem(const char* v) : kind(Kind::Text), s(v) {}  // NOLINT
  FmtItem(const std::string& v) : kind(Kind::Text), s(v) {}  // NOLINT
  template <std::size_t N>
  FmtItem(const text<N>& v) : kind(Kind::Text), s(v.view()) {}  // NOLINT
};

// True when `text` parses as a format.
//
//   format_ok("(/, A, I<>)") -> true
//   format_ok("(F10)")       -> false ('.d' missing)
constexpr bool format_ok(std::string_view text) {
  return format_detail::parse_format(text).error == nullptr;
}

// Never defined: the build error of a format text that cannot be parsed
// names this function.
void format_text_cannot_be_parsed();

// A format text written in the program, parsed when the program is built.
struct FormatText {
  std::string_view text;
  consteval FormatText(const char* s) : text(s) {  // NOLINT: formats are written as literals
    if (!format_ok(text)) format_text_cannot_be_parsed();
  }
};

class Format {
 public:
  // A format written in the program: `static const Format f("(A, I2)");`.
  Format(FormatText source);  // NOLINT: a format is built from its text

  // A format held in a text variable, known only when the program runs:
  // leading blanks skipped, anything after the matching closing parenthesis
  // ignored. One that cannot be parsed fails with error 62 when it is run.
  static Format from_text(std::string_view source);

  bool ok() const { return code_.error == nullptr; }

 private:
  Format() = default;
  void parse(std::string_view source);

  friend struct FormatRun;
  format_detail::FormatCode code_;
  std::string source_;  // for messages
};

// Runs `f` over `items` and emits the records to `unit` (a file unit or the
// console output -1); `computed` gives the values of its "<>", in order.
void write_formatted(int unit, const Format& f, std::span<const FmtItem> items,
                     std::span<const int> computed = {});
inline void write_formatted(int unit, const Format& f, std::initializer_list<FmtItem> items,
                            std::initializer_list<int> computed = {}) {
  write_formatted(unit, f, std::span<const FmtItem>(items.begin(), items.size()),
                  std::span<const int>(computed.begin(), computed.size()));
}

// Internal write: the text variable var[0..len-1] is the only record; columns
// not written are blanks.
void write_internal(char* var, std::size_t len, const Format& f, std::span<const FmtItem> items,
                    std::span<const int> computed = {});
inline void write_internal(char* var, std::size_t len, const Format& f, std::initializer_list<FmtItem> items,
                           std::initializer_list<int> computed = {}) {
  write_internal(var, len, f, std::span<const FmtItem>(items.begin(), items.size()),
                 std::span<const int>(computed.begin(), computed.size()));
}

}  // namespace zark

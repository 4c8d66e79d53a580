// The parsed form of a format, its steps, and the parser that makes them.
//
// The parser is constexpr: every format written in the program is parsed when
// the program is built (FormatText in format.h), so that a format that cannot
// be parsed is a build error; the same parser makes the steps that the
// program runs. format.h is the interface; this header is how it works.
//
//   parse_format("(/, A, I<>)")  -> Slash, A, I (width: computed value 0), End
//   parse_format("(Q5)").error   -> "unknown edit descriptor"
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace zark::format_detail {

inline constexpr std::size_t kMaxDepth = 16;  // nesting of groups
// The largest width, column, digit count or count, written or computed: no
// field length can then overflow an int downstream.
inline constexpr std::int32_t kMaxNumber = 32767;

enum class Op : std::uint8_t {
  Lit, A, I, F, G, Scale, X, T, Slash, Colon, Dollar, Open, Close, End
};

// One descriptor. A number given by a computed value ("<>") is known only
// when the format runs: its step holds the index of that value among the
// run's computed values (repeat_at, w_at, d_at; -1 for a written number).
struct Step {
  Op op;
  std::int32_t repeat = 1;  // data descriptors, slashes, groups
  std::int32_t w = -1;      // width (-1: none, as in A), column, count, scale factor
  std::int32_t d = -1;      // decimals of F and G, least digits of Iw.m (-1: none)
  std::int16_t repeat_at = -1, w_at = -1, d_at = -1;
  std::uint32_t lit = 0, lit_len = 0;  // a literal's text in FormatCode::lits
};

struct FormatCode {
  std::vector<Step> steps;    // the descriptors inside the outer parentheses, then End
  std::vector<char> lits;     // the literals' texts, one after the other
  std::size_t reversion = 0;  // where reversion resumes: the last top-level group, else 0
  std::size_t computed = 0;   // how many computed values the format takes
  const char* error = nullptr;  // why the text cannot be parsed; null when it can
  std::size_t error_at = 0;     // the position (from 1) where that was found
};

// Parses one format text into code: leading blanks, then the parenthesised
// list of descriptors; anything after the matching closing parenthesis is
// ignored. Descriptor letters in either case; blanks outside literals and
// inside numbers are ignored; commas separate descriptors and may be left out.
class Parser {
 public:
  constexpr Parser(std::string_view text, FormatCode& code) : s_(text), code_(code) {}

  constexpr void parse() {
    if (peek() != '(') {
      fail("the format does not begin with '('");
      return;
    }
    ++i_;
    for (bool done = false; !done;) {
      if (at_end()) {
        fail("missing ')'");
        return;
      }
      if (peek() == ',') {
        ++i_;
      } else if (!descriptor(done)) {
        return;
      }
    }
  }

 private:
  // A number before or after a descriptor letter: written, computed, or none.
  struct Number {
    bool given = false;
    std::int32_t value = 0;  // a written number
    std::int16_t at = -1;    // a computed one: its index among the computed values
  };

  // ---- characters and numbers ------------------------------------------------

  constexpr char peek() {
    while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\t')) ++i_;
    return i_ < s_.size() ? s_[i_] : '\0';
  }
  constexpr bool at_end() {
    peek();
    return i_ >= s_.size();
  }
  constexpr char upper_peek() {
    const char c = peek();
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  }
  static constexpr bool is_digit(char c) { return c >= '0' && c <= '9'; }

  // Records the first error; returns false so that callers can pass it on.
  constexpr bool fail(const char* what) {
    if (code_.error == nullptr) {
      code_.error = what;
      code_.error_at = i_ + 1;
    }
    return false;
  }

  // Digits (blanks between them ignored), or "<>" for a computed value, or
  // nothing (n.given false). False on a malformed or too large number.
  constexpr bool number(Number& n) {
    n = {};
    if (peek() == '<') {
      ++i_;
      if (peek() != '>') return fail("'<>' expected");
      ++i_;
      if (code_.computed >= static_cast<std::size_t>(kMaxNumber)) return fail("too many computed values");
      n.given = true;
      n.at = static_cast<std::int16_t>(code_.computed++);
      return true;
    }
    while (is_digit(peek())) {
      n.value = n.value * 10 + (s_[i_] - '0');
      if (n.value > kMaxNumber) return fail("number larger than 32767");
      n.given = true;
      ++i_;
    }
    return true;
  }

  constexpr std::size_t push(const Step& st) {
    code_.steps.push_back(st);
    return code_.steps.size() - 1;
  }
  constexpr void push_literal(std::size_t start) {
    push({.op = Op::Lit,
          .lit = static_cast<std::uint32_t>(start),
          .lit_len = static_cast<std::uint32_t>(code_.lits.size() - start)});
  }

  // ---- one descriptor ----------------------------------------------------------

  // A literal, or a descriptor letter with the number before it: a repeat
  // count, the count of nH or nX, or the scale factor of kP (the only one
  // that may carry a minus sign).
  constexpr bool descriptor(bool& done) {
    char c = upper_peek();
    if (c == '\'' || c == '"') return quoted();
    const bool negative = c == '-';
    if (c == '-' || c == '+') ++i_;
    Number n;
    if (!number(n)) return false;
    if (negative && !n.given) return fail("sign without a number");
    c = upper_peek();
    if (negative && c != 'P') return fail("a sign is allowed only before P");
    if (n.given && n.at < 0 && n.value == 0 && c != 'P' && c != 'X') return fail("repeat count 0");
    ++i_;
    switch (c) {
      case 'H':
        return hollerith(n);
      case 'P':
        return scale(n, negative);
      case 'X':
      case 'T':
        return position(c, n);
      case '/':
      case ':':
      case '$':
        return record_control(c, n);
      case '(':
      case ')':
        return group(c, n, done);
      case 'A':
      case 'I':
      case 'F':
      case 'G':
        return data(c, n);
      default:
        return fail("unknown edit descriptor");
    }
  }

  // ---- the descriptor families ---------------------------------------------------

  // 'text' or "text": a doubled quote inside stands for one.
  constexpr bool quoted() {
    const char q = s_[i_++];
    const std::size_t start = code_.lits.size();
    while (i_ < s_.size()) {
      const char ch = s_[i_++];
      if (ch == q) {
        if (i_ < s_.size() && s_[i_] == q) {
          ++i_;
        } else {
          push_literal(start);
          return true;
        }
      }
      code_.lits.push_back(ch);
    }
    return fail("unterminated literal");
  }

  // nHtext: the n characters after H, taken as they are.
  constexpr bool hollerith(Number n) {
    if (!n.given) return fail("H without a count");
    if (n.at >= 0) return fail("the count of H must be written");
    const auto count = static_cast<std::size_t>(n.value);
    if (count > s_.size() - i_) return fail("H text runs past the end");
    const std::size_t start = code_.lits.size();
    code_.lits.insert(code_.lits.end(), s_.begin() + static_cast<std::ptrdiff_t>(i_),
                      s_.begin() + static_cast<std::ptrdiff_t>(i_ + count));
    i_ += count;
    push_literal(start);
    return true;
  }

  // 0P or 1P (-0P is 0P): the scale factor for the rest of the statement.
  constexpr bool scale(Number k, bool negative) {
    if (!k.given || k.at >= 0 || k.value > 1 || (negative && k.value != 0)) {
      return fail("scale factor must be 0P or 1P");
    }
    push({.op = Op::Scale, .w = k.value});
    return true;
  }

  // nX moves n columns to the right (X alone: one); Tn moves to column n.
  constexpr bool position(char c, Number n) {
    if (c == 'X') {
      push({.op = Op::X, .w = n.given ? n.value : 1, .w_at = n.at});
      return true;
    }
    if (n.given) return fail("count before T");
    Number column;
    if (!number(column)) return false;
    if (!column.given) return fail("T without a column");
    push({.op = Op::T, .w = column.value, .w_at = column.at});
    return true;
  }

  // r/ ends r records; : stops when no item is left; $ leaves the last record open.
  constexpr bool record_control(char c, Number n) {
    if (c == '/') {
      push({.op = Op::Slash, .repeat = n.given ? n.value : 1, .repeat_at = n.at});
      return true;
    }
    if (n.given) return fail("count before ':' or '$'");
    push({.op = c == ':' ? Op::Colon : Op::Dollar});
    return true;
  }

  // r( opens a group run r times; ) closes it, or ends the format.
  constexpr bool group(char c, Number n, bool& done) {
    if (c == '(') {
      if (open_groups_ >= kMaxDepth) return fail("groups nested too deeply");
      const std::size_t at = push({.op = Op::Open, .repeat = n.given ? n.value : 1, .repeat_at = n.at});
      if (open_groups_ == 0) code_.reversion = at;
      ++open_groups_;
      return true;
    }
    if (n.given) return fail("count before ')'");
    if (open_groups_ == 0) {
      push({.op = Op::End});
      done = true;
      return true;
    }
    --open_groups_;
    push({.op = Op::Close});
    return true;
  }

  // A, Aw, Iw, Iw.m, Fw.d, Gw.d, each after an optional repeat count.
  constexpr bool data(char c, Number r) {
    Step st{.op = c == 'A' ? Op::A : c == 'I' ? Op::I : c == 'F' ? Op::F : Op::G,
            .repeat = r.given ? r.value : 1,
            .repeat_at = r.at};
    Number w;
    if (!number(w)) return false;
    if (!w.given && c != 'A') return fail("width missing");
    if (w.given) st.w = w.value;
    st.w_at = w.at;
    if (c != 'A' && peek() == '.') {
      ++i_;
      Number d;
      if (!number(d)) return false;
      if (!d.given) return fail("digits missing after '.'");
      st.d = d.value;
      st.d_at = d.at;
    } else if (c == 'F' || c == 'G') {
      return fail("'.d' missing");
    }
    push(st);
    return true;
  }

  std::string_view s_;
  FormatCode& code_;
  std::size_t i_ = 0;
  std::size_t open_groups_ = 0;  // groups not yet closed
};

constexpr FormatCode parse_format(std::string_view text) {
  FormatCode code;
  Parser(text, code).parse();
  return code;
}

}  // namespace zark::format_detail

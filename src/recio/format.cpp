// Parsing and running of formats.
#include "recio/format.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "recio/error.h"
#include "recio/numfmt.h"
#include "recio/units.h"

namespace zark {
namespace {

constexpr int kMaxDepth = 16;       // nesting of groups
constexpr int kMaxComputed = 32767;  // largest computed width or column
constexpr int kInternalUnit = -5;
constexpr const char* kInternalName = "Internal Formatted Write";

// ---- parser -----------------------------------------------------------------

struct Parser {
  std::string_view s;
  std::size_t i = 0;
  const int* computed;
  std::size_t ncomputed;
  std::size_t next_computed = 0;
  std::string error;

  void skip_blanks() {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
  }
  bool at_end() {
    skip_blanks();
    return i >= s.size();
  }
  char peek() {
    skip_blanks();
    return i < s.size() ? s[i] : '\0';
  }
  char upper_peek() {
    char c = peek();
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  }
  void fail(const char* what) {
    if (error.empty()) error = std::string(what) + " at position " + std::to_string(i + 1);
  }
  // An unsigned number (blanks inside ignored) or a computed value "<>".
  // Returns false when there is none.
  bool number(std::int32_t& v, bool& computed_value) {
    computed_value = false;
    if (peek() == '<') {
      ++i;
      if (peek() != '>') {
        fail("'<>' expected");
        return false;
      }
      ++i;
      if (next_computed >= ncomputed) {
        fail("a computed value is missing");
        return false;
      }
      v = computed[next_computed++];
      computed_value = true;
      return true;
    }
    char c = peek();
    if (c < '0' || c > '9') return false;
    long long n = 0;
    while (true) {
      c = peek();
      if (c < '0' || c > '9') break;
      n = n * 10 + (c - '0');
      // The bound of computed values holds for written ones too, so that no
      // width, digit count or field length can overflow an int downstream.
      if (n > kMaxComputed) {
        fail("number larger than 32767");
        return false;
      }
      ++i;
    }
    v = static_cast<std::int32_t>(n);
    return true;
  }
};

}  // namespace

Format::Format(std::string_view source, std::initializer_list<int> computed)
    : source_(source) {
  Parser p{source, 0, computed.begin(), computed.size(), 0, {}};
  p.skip_blanks();
  if (p.peek() != '(') {
    error_ = "the format does not begin with '('";
    return;
  }
  ++p.i;
  std::vector<std::size_t> open;  // indices of unclosed groups
  bool done = false;
  std::size_t last_top_group = 0;
  bool has_top_group = false;
  while (!done) {
    if (p.at_end()) {
      p.fail("missing ')'");
      break;
    }
    char c = p.upper_peek();
    if (c == ',') {
      ++p.i;
      continue;
    }
    Step st{};
    // A literal.
    if (c == '\'' || c == '"') {
      char q = p.s[p.i++];
      st.op = Op::Lit;
      st.lit = static_cast<std::uint32_t>(lits_.size());
      bool closed = false;
      while (p.i < p.s.size()) {
        char ch = p.s[p.i++];
        if (ch == q) {
          if (p.i < p.s.size() && p.s[p.i] == q) {
            lits_ += q;
            ++p.i;
            continue;
          }
          closed = true;
          break;
        }
        lits_ += ch;
      }
      if (!closed) {
        p.fail("unterminated literal");
        break;
      }
      st.lit_len = static_cast<std::uint32_t>(lits_.size() - st.lit);
      steps_.push_back(st);
      continue;
    }
    // An optional prefix: repeat count, nH count, nX count or kP scale.
    bool negative = false;
    if (c == '-' || c == '+') {
      negative = c == '-';
      ++p.i;
    }
    std::int32_t prefix = 0;
    bool computed_prefix = false;
    bool has_prefix = p.number(prefix, computed_prefix);
    if (!p.error.empty()) break;
    if (negative && !has_prefix) {
      p.fail("sign without a number");
      break;
    }
    c = p.upper_peek();
    if (negative && c != 'P') {
      p.fail("a sign is allowed only before P");
      break;
    }
    if (has_prefix && !computed_prefix && prefix == 0 && c != 'P' && c != 'X') {
      p.fail("repeat count 0");
      break;
    }
    ++p.i;
    switch (c) {
      case 'H': {
        if (!has_prefix) {
          p.fail("H without a count");
          break;
        }
        if (p.i + static_cast<std::size_t>(prefix) > p.s.size()) {
          p.fail("H text runs past the end");
          break;
        }
        st.op = Op::Lit;
        st.lit = static_cast<std::uint32_t>(lits_.size());
        lits_.append(p.s.substr(p.i, static_cast<std::size_t>(prefix)));
        st.lit_len = static_cast<std::uint32_t>(prefix);
        p.i += static_cast<std::size_t>(prefix);
        steps_.push_back(st);
        break;
      }
      case 'P':
        if (!has_prefix || computed_prefix || prefix > 1) {
          p.fail("scale factor must be 0P or 1P");
          break;
        }
        st.op = Op::Scale;
        st.w = negative ? -prefix : prefix;
        if (st.w < 0) {
          p.fail("scale factor must be 0P or 1P");
          break;
        }
        steps_.push_back(st);
        break;
      case 'X':
        st.op = Op::X;
        st.w = has_prefix ? prefix : 1;
        st.computed_w = computed_prefix;
        steps_.push_back(st);
        break;
      case '/':
        st.op = Op::Slash;
        st.repeat = has_prefix ? prefix : 1;
        st.computed_repeat = computed_prefix;
        steps_.push_back(st);
        break;
      case ':':
      case '$':
        if (has_prefix) {
          p.fail("count before ':' or '$'");
          break;
        }
        st.op = c == ':' ? Op::Colon : Op::Dollar;
        steps_.push_back(st);
        break;
      case '(':
        if (open.size() >= kMaxDepth) {
          p.fail("groups nested too deeply");
          break;
        }
        st.op = Op::Open;
        st.repeat = has_prefix ? prefix : 1;
        st.computed_repeat = computed_prefix;
        if (open.empty()) {
          last_top_group = steps_.size();
          has_top_group = true;
        }
        open.push_back(steps_.size());
        steps_.push_back(st);
        break;
      case ')':
        if (has_prefix) {
          p.fail("count before ')'");
          break;
        }
        if (open.empty()) {
          st.op = Op::End;
          steps_.push_back(st);
          done = true;
          break;
        }
        st.op = Op::Close;
        st.other = static_cast<std::int32_t>(open.back());
        steps_[open.back()].other = static_cast<std::int32_t>(steps_.size());
        open.pop_back();
        steps_.push_back(st);
        break;
      case 'T': {
        if (has_prefix) {
          p.fail("count before T");
          break;
        }
        st.op = Op::T;
        char n = p.upper_peek();
        if (n == 'L' || n == 'R') {
          st.op = n == 'L' ? Op::TL : Op::TR;
          ++p.i;
        }
        bool comp = false;
        if (!p.number(st.w, comp)) {
          p.fail("T without a column");
          break;
        }
        st.computed_w = comp;
        steps_.push_back(st);
        break;
      }
      case 'A':
      case 'I':
      case 'F':
      case 'G': {
        st.op = c == 'A' ? Op::A : c == 'I' ? Op::I : c == 'F' ? Op::F : Op::G;
        st.repeat = has_prefix ? prefix : 1;
        st.computed_repeat = computed_prefix;
        bool comp = false;
        bool has_w = p.number(st.w, comp);
        if (!p.error.empty()) break;
        st.computed_w = comp;
        if (!has_w && c != 'A') {
          p.fail("width missing");
          break;
        }
        if (c != 'A' && p.peek() == '.') {
          ++p.i;
          bool dcomp = false;
          if (!p.number(st.d, dcomp)) {
            p.fail("digits missing after '.'");
            break;
          }
          st.computed_d = dcomp;
        } else if (c == 'F' || c == 'G') {
          p.fail("'.d' missing");
          break;
        }
        steps_.push_back(st);
        break;
      }
      default:
        p.fail("unknown edit descriptor");
        break;
    }
    if (!p.error.empty()) break;
  }
  if (p.error.empty() && p.next_computed != p.ncomputed) p.fail("too many computed values");
  error_ = p.error;
  reversion_ = has_top_group ? last_top_group : 0;
}

// ---- running ----------------------------------------------------------------

namespace {

// The current record: a small buffer on the stack, a heap string beyond it.
struct Record {
  char small[512];
  std::string big;
  char* buf = small;
  std::size_t cap = sizeof small;
  std::size_t pos = 0;  // current column - 1
  std::size_t hw = 0;   // high-water mark
  std::size_t limit;    // largest record (the variable's length for internal writes)

  explicit Record(std::size_t lim) : limit(lim) {}
  Record(const Record&) = delete;
  Record& operator=(const Record&) = delete;

  // Space for n characters at the current position; columns between the
  // high-water mark and the position become blanks.
  char* reserve(std::size_t n) {
    std::size_t end = pos + n;
    if (end > cap) {
      std::size_t ncap = std::max(end, cap * 2);
      if (buf == small) big.assign(small, hw);
      big.resize(ncap);
      buf = big.data();
      cap = ncap;
    }
    if (pos > hw) std::memset(buf + hw, ' ', pos - hw);
    char* p = buf + pos;
    pos = end;
    hw = std::max(hw, end);
    return p;
  }
  void clear() { pos = hw = 0; }
};

}  // namespace

struct FormatRun {
  const Format& f;
  std::span<const FmtItem> items;
  int unit;            // destination unit; kInternalUnit for an internal write
  char* var = nullptr; // internal write: the variable
  std::size_t next = 0;
  int scale = 0;
  bool dollar = false;
  Record rec;

  FormatRun(const Format& fmt, std::span<const FmtItem> it, int u, char* v, std::size_t limit)
      : f(fmt), items(it), unit(u), var(v), rec(limit) {}

  std::string path() const { return unit == kInternalUnit ? kInternalName : unit_path(unit); }
  [[noreturn]] void fail(int err, const std::string& detail) {
    throw_io_error(err, unit, path(), detail);
  }
  [[noreturn]] void fail_value(std::int32_t v) {
    fail(kErrFormatValue, "  the value " + std::to_string(v) + " in the format " + f.source_ + "\r\n");
  }

  char* field(std::size_t w) {
    if (rec.pos + w > rec.limit) {
      fail(kErrOverflow, "  the record holds " + std::to_string(rec.limit) + " characters\r\n");
    }
    return rec.reserve(w);
  }

  void end_record(bool record_end) {
    if (unit == kInternalUnit) {
      if (record_end) fail(kErrOverflow, "  an internal write has only one record\r\n");
      return;
    }
    put_record(unit, std::string_view(rec.buf, rec.hw), record_end);
    rec.clear();
  }

  void check_width(const Format::Step& st) {
    if (st.computed_w && (st.w < 0 || st.w > kMaxComputed)) fail_value(st.w);
    if (st.computed_d && (st.d < 0 || st.d > kMaxComputed)) fail_value(st.d);
    if (st.computed_repeat && st.repeat < 1) fail_value(st.repeat);
  }

  void data(const Format::Step& st, const FmtItem& it) {
    switch (st.op) {
      case Format::Op::A: {
        if (it.kind != FmtItem::Kind::Text) fail(kErrFormatSyntax, "  A needs a text item\r\n");
        std::size_t len = it.s.size();
        if (st.w < 0) {
          std::memcpy(field(len), it.s.data(), len);
        } else {
          std::size_t w = static_cast<std::size_t>(st.w);
          char* p = field(w);
          if (len < w) {
            std::memset(p, ' ', w - len);
            std::memcpy(p + (w - len), it.s.data(), len);
          } else {
            std::memcpy(p, it.s.data(), w);
          }
        }
        break;
      }
      case Format::Op::I:
        if (it.kind != FmtItem::Kind::Int) fail(kErrFormatSyntax, "  I needs an integer item\r\n");
        int_field(st.w, st.d, it.i);
        break;
      case Format::Op::F:
      case Format::Op::G:
        if (it.kind == FmtItem::Kind::Int && st.op == Format::Op::G) {
          int_field(st.w, -1, it.i);
          break;
        }
        if (it.kind != FmtItem::Kind::Float) fail(kErrFormatSyntax, "  F and G need a real item\r\n");
        if (st.w == 0) {
          // Minimal width: the field without its leading blanks.
          char tmp[64];
          if (st.op == Format::Op::F) {
            field_F(tmp, 60, st.d, it.f);
          } else {
            field_G(tmp, 60, st.d, scale, it.f);
          }
          int b = 0;
          while (b < 60 && tmp[b] == ' ') ++b;
          std::memcpy(field(static_cast<std::size_t>(60 - b)), tmp + b, static_cast<std::size_t>(60 - b));
        } else if (st.op == Format::Op::F) {
          field_F(field(static_cast<std::size_t>(st.w)), st.w, st.d, it.f);
        } else {
          field_G(field(static_cast<std::size_t>(st.w)), st.w, st.d, scale, it.f);
        }
        break;
      default:
        break;
    }
  }

  void int_field(std::int32_t w, std::int32_t m, std::int32_t v) {
    if (w == 0) {
      // Minimal width: the digits (at least m of them) and the sign.
      int digits = v == 0 ? (m == 0 ? 0 : 1) : NDIG(v) - (v < 0 ? 1 : 0);
      w = std::max(digits, m) + (v < 0 ? 1 : 0);
    }
    field_I(field(static_cast<std::size_t>(w)), w, m, v);
  }

  void run() {
    if (!f.ok()) fail(kErrFormatSyntax, "  " + f.error_ + " in the format " + f.source_ + "\r\n");
    struct Level {
      std::size_t open;
      std::int32_t left;
    };
    Level stack[kMaxDepth + 1];
    int depth = 0;
    std::size_t pc = 0;  // step 0 is the first descriptor inside the outer parentheses
    std::size_t used_at_reversion = static_cast<std::size_t>(-1);
    const auto& steps = f.steps_;
    for (;;) {
      const Format::Step& st = steps[pc];
      switch (st.op) {
        case Format::Op::Lit:
          std::memcpy(field(st.lit_len), f.lits_.data() + st.lit, st.lit_len);
          break;
        case Format::Op::A:
        case Format::Op::I:
        case Format::Op::F:
        case Format::Op::G:
          check_width(st);
          for (std::int32_t r = 0; r < st.repeat; ++r) {
            if (next >= items.size()) return finish();
            data(st, items[next++]);
          }
          break;
        case Format::Op::Scale:
          scale = st.w;
          break;
        case Format::Op::X:
          check_width(st);
          rec.pos += static_cast<std::size_t>(st.w);
          break;
        case Format::Op::T:
          check_width(st);
          rec.pos = st.w > 0 ? static_cast<std::size_t>(st.w - 1) : 0;
          break;
        case Format::Op::TL:
          check_width(st);
          rec.pos -= std::min(rec.pos, static_cast<std::size_t>(st.w));
          break;
        case Format::Op::TR:
          check_width(st);
          rec.pos += static_cast<std::size_t>(st.w);
          break;
        case Format::Op::Slash:
          if (st.computed_repeat && st.repeat < 1) fail_value(st.repeat);
          for (std::int32_t r = 0; r < st.repeat; ++r) end_record(true);
          break;
        case Format::Op::Colon:
          if (next >= items.size()) return finish();
          break;
        case Format::Op::Dollar:
          dollar = true;
          break;
        case Format::Op::Open:
          if (st.computed_repeat && st.repeat < 1) fail_value(st.repeat);
          stack[depth++] = {pc, st.repeat};
          break;
        case Format::Op::Close:
          if (--stack[depth - 1].left > 0) {
            pc = stack[depth - 1].open;
          } else {
            --depth;
          }
          break;
        case Format::Op::End:
          if (next >= items.size()) return finish();
          if (used_at_reversion == next) {
            fail(kErrFormatSyntax, "  the format takes no item: " + f.source_ + "\r\n");
          }
          used_at_reversion = next;
          end_record(true);
          depth = 0;
          pc = f.reversion_;
          continue;
      }
      ++pc;
    }
  }

  void finish() {
    if (unit == kInternalUnit) return;
    end_record(!dollar);
  }
};

void write_formatted(int unit, const Format& f, std::span<const FmtItem> items) {
  FormatRun run(f, items, unit, nullptr, static_cast<std::size_t>(-1) / 2);
  run.run();
}

void write_internal(char* var, std::size_t len, const Format& f, std::span<const FmtItem> items) {
  FormatRun run(f, items, kInternalUnit, var, len);
  run.run();
  std::memcpy(var, run.rec.buf, run.rec.hw);
  std::memset(var + run.rec.hw, ' ', len - run.rec.hw);
}

}  // namespace zark

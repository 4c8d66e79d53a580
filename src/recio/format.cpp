// Running a parsed format over its items, into a file unit, the console or a
// text variable.
#include "recio/format.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "recio/error.h"
#include "recio/numfmt.h"
#include "recio/units.h"

namespace zark {

using format_detail::kMaxDepth;
using format_detail::kMaxNumber;
using format_detail::Op;
using format_detail::Step;

Format::Format(FormatText source) { parse(source.text); }

Format Format::from_text(std::string_view source) {
  Format f;
  f.parse(source);
  return f;
}

void Format::parse(std::string_view source) {
  code_ = format_detail::parse_format(source);
  source_ = source;
}

namespace {

constexpr int kInternalUnit = -5;
constexpr const char* kInternalName = "Internal Formatted Write";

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

// One statement: the format's steps taken in order over the items, the
// records emitted as they end.
struct FormatRun {
  const format_detail::FormatCode& code;
  const std::string& source;
  std::span<const FmtItem> items;
  std::span<const int> computed;
  int unit;  // destination unit; kInternalUnit for an internal write
  std::size_t next = 0;  // the next item
  int scale = 0;
  bool dollar = false;
  Record rec;

  // The groups being run, outermost first: where each opened, and its runs
  // still to go.
  struct Level {
    std::size_t open;
    std::int32_t left;
  };
  Level groups[kMaxDepth + 1];
  int depth = 0;
  std::size_t used_at_reversion = static_cast<std::size_t>(-1);  // the next item when the format last reverted

  FormatRun(const Format& f, std::span<const FmtItem> it, std::span<const int> values, int u,
            std::size_t limit)
      : code(f.code_), source(f.source_), items(it), computed(values), unit(u), rec(limit) {}

  // ---- failures -----------------------------------------------------------------

  std::string path() const { return unit == kInternalUnit ? kInternalName : unit_path(unit); }
  [[noreturn]] void fail(int err, const std::string& detail) { throw_io_error(err, unit, path(), detail); }
  [[noreturn]] void fail_syntax(const std::string& what) {
    fail(kErrFormatSyntax, "  " + what + "\r\n");
  }
  [[noreturn]] void fail_value(int v) {
    fail(kErrFormatValue, "  the value " + std::to_string(v) + " in the format " + source + "\r\n");
  }

  // ---- numbers of the steps -----------------------------------------------------

  // A width, column or digit count: written, or the computed value at `at`,
  // which must lie between 0 and 32767.
  std::int32_t width(std::int32_t written, std::int16_t at) {
    if (at < 0) return written;
    const int v = computed[static_cast<std::size_t>(at)];
    if (v < 0 || v > kMaxNumber) fail_value(v);
    return v;
  }
  // A repeat count: written, or the computed value at `at`, at least 1.
  std::int32_t repeat_count(const Step& st) {
    if (st.repeat_at < 0) return st.repeat;
    const int v = computed[static_cast<std::size_t>(st.repeat_at)];
    if (v < 1) fail_value(v);
    return v;
  }

  // ---- the record ---------------------------------------------------------------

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

  // ---- data descriptors -----------------------------------------------------------

  // A data descriptor takes its repeat count of items, each into its field.
  // False when the items ran out first: the statement stops there.
  bool data(const Step& st) {
    const std::int32_t w = width(st.w, st.w_at);
    const std::int32_t d = width(st.d, st.d_at);
    const std::int32_t r = repeat_count(st);
    for (std::int32_t k = 0; k < r; ++k) {
      if (next >= items.size()) return false;
      const FmtItem& it = items[next++];
      switch (st.op) {
        case Op::A:
          text_field(w, it);
          break;
        case Op::I:
          if (it.kind != FmtItem::Kind::Int) fail_syntax("I needs an integer item");
          int_field(w, d, it.i);
          break;
        default:  // F, G
          if (it.kind != FmtItem::Kind::Float) fail_syntax("F and G need a real item");
          real_field(st.op, w, d, it.f);
          break;
      }
    }
    return true;
  }

  // A: the whole text; Aw: w columns, the text right-justified or cut.
  void text_field(std::int32_t w, const FmtItem& it) {
    if (it.kind != FmtItem::Kind::Text) fail_syntax("A needs a text item");
    const std::size_t len = it.s.size();
    if (w < 0) {
      std::memcpy(field(len), it.s.data(), len);
      return;
    }
    const auto width = static_cast<std::size_t>(w);
    char* p = field(width);
    if (len < width) {
      std::memset(p, ' ', width - len);
      std::memcpy(p + (width - len), it.s.data(), len);
    } else {
      std::memcpy(p, it.s.data(), width);
    }
  }

  void int_field(std::int32_t w, std::int32_t m, std::int32_t v) {
    if (w == 0) {
      // Minimal width: the digits (at least m of them) and the sign.
      const int digits = v == 0 ? (m == 0 ? 0 : 1) : NDIG(v) - (v < 0 ? 1 : 0);
      w = std::max(digits, m) + (v < 0 ? 1 : 0);
    }
    field_I(field(static_cast<std::size_t>(w)), w, m, v);
  }

  void real_field(Op op, std::int32_t w, std::int32_t d, float x) {
    if (w == 0) {
      // Minimal width: the field without its leading blanks.
      char tmp[64];
      if (op == Op::F) {
        field_F(tmp, 60, d, x);
      } else {
        field_G(tmp, 60, d, scale, x);
      }
      int b = 0;
      while (b < 60 && tmp[b] == ' ') ++b;
      std::memcpy(field(static_cast<std::size_t>(60 - b)), tmp + b, static_cast<std::size_t>(60 - b));
    } else if (op == Op::F) {
      field_F(field(static_cast<std::size_t>(w)), w, d, x);
    } else {
      field_G(field(static_cast<std::size_t>(w)), w, d, scale, x);
    }
  }

  // ---- position and record control ------------------------------------------------

  // nX: n columns to the right; Tn: to column n.
  void move(const Step& st) {
    const auto n = static_cast<std::size_t>(width(st.w, st.w_at));
    if (st.op == Op::X) {
      rec.pos += n;
    } else {
      rec.pos = n > 0 ? n - 1 : 0;
    }
  }

  void slashes(const Step& st) {
    const std::int32_t r = repeat_count(st);
    for (std::int32_t k = 0; k < r; ++k) end_record(true);
  }

  void finish() {
    if (unit == kInternalUnit) return;
    end_record(!dollar);
  }

  // ---- groups and reversion -------------------------------------------------------

  // ")" of a group: back to its "(" while runs of it are left. pc is the step
  // before the next one.
  void close_group(std::size_t& pc) {
    if (--groups[depth - 1].left > 0) {
      pc = groups[depth - 1].open;
    } else {
      --depth;
    }
  }

  // The format's end with items left: the record ends and the format resumes
  // at its last top-level group, unless a whole pass took no item. Returns
  // the step to resume at.
  std::size_t revert() {
    if (used_at_reversion == next) fail_syntax("the format takes no item: " + source);
    used_at_reversion = next;
    end_record(true);
    depth = 0;
    return code.reversion;
  }

  // ---- the statement --------------------------------------------------------------

  void run() {
    if (code.error != nullptr) {
      fail_syntax(std::string(code.error) + " at position " + std::to_string(code.error_at) + " in the format " +
                  source);
    }
    if (computed.size() != code.computed) {
      fail_syntax("the format takes " + std::to_string(code.computed) + " computed values, not " +
                  std::to_string(computed.size()) + ": " + source);
    }
    run_steps();
  }

  void run_steps() {
    for (std::size_t pc = 0;;) {
      const Step& st = code.steps[pc];
      switch (st.op) {
        case Op::Lit:
          // An empty literal ('') copies nothing: lits may even be empty.
          if (st.lit_len > 0) std::memcpy(field(st.lit_len), code.lits.data() + st.lit, st.lit_len);
          break;
        case Op::A:
        case Op::I:
        case Op::F:
        case Op::G:
          if (!data(st)) return finish();
          break;
        case Op::Scale:
          scale = st.w;
          break;
        case Op::X:
        case Op::T:
          move(st);
          break;
        case Op::Slash:
          slashes(st);
          break;
        case Op::Colon:
          if (next >= items.size()) return finish();
          break;
        case Op::Dollar:
          dollar = true;
          break;
        case Op::Open:
          groups[depth++] = {pc, repeat_count(st)};
          break;
        case Op::Close:
          close_group(pc);
          break;
        case Op::End:
          if (next >= items.size()) return finish();
          pc = revert();
          continue;
      }
      ++pc;
    }
  }
};

void write_formatted(int unit, const Format& f, std::span<const FmtItem> items, std::span<const int> computed) {
  FormatRun run(f, items, computed, unit, static_cast<std::size_t>(-1) / 2);
  run.run();
}

void write_internal(char* var, std::size_t len, const Format& f, std::span<const FmtItem> items,
                    std::span<const int> computed) {
  FormatRun run(f, items, computed, kInternalUnit, len);
  run.run();
  std::memcpy(var, run.rec.buf, run.rec.hw);
  std::memset(var + run.rec.hw, ' ', len - run.rec.hw);
}

}  // namespace zark

// List-directed reading and writing.
#include "recio/listdir.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <string>

#include "recio/error.h"
#include "recio/numfmt.h"
#include "recio/units.h"

namespace zark {
namespace {

// ---- reading ----------------------------------------------------------------

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }
bool ends_value(char c) { return is_blank(c) || c == ',' || c == '/'; }

bool parse_int(std::string_view t, std::int32_t& v) {
  std::size_t i = 0;
  bool neg = false;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) neg = t[i++] == '-';
  if (i == t.size()) return false;
  long long n = 0;
  for (; i < t.size(); ++i) {
    if (t[i] < '0' || t[i] > '9') return false;
    n = n * 10 + (t[i] - '0');
    if (n > 2147483648LL) return false;
  }
  if (neg) n = -n;
  if (n > 2147483647LL) return false;
  v = static_cast<std::int32_t>(n);
  return true;
}

bool equals_nocase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char c = a[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != b[i]) return false;
  }
  return true;
}

// The float32 nearest to (neg ? -1 : 1) x w x 10^p10, when one float32
// operation gives it: an integer below 2^24 and a power of ten up to 10^10
// are both exact float32 values, so one multiplication or division rounds
// the decimal value correctly. That is the common case; false sends the
// others to the general routine.
bool short_float(std::uint64_t w, int p10, bool neg, float& v) {
  static constexpr float kPow10f[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f, 1e6f, 1e7f, 1e8f, 1e9f, 1e10f};
  // Zeros that end the digits ("6.0000000E+00") only move the power of ten.
  while (w >= (std::uint64_t{1} << 24) && w % 10 == 0) {
    w /= 10;
    ++p10;
  }
  if (w >= (std::uint64_t{1} << 24) || p10 < -10 || p10 > 10) return false;
  float f = static_cast<float>(w);
  f = p10 < 0 ? f / kPow10f[-p10] : f * kPow10f[p10];
  v = neg ? -f : f;
  return true;
}

bool parse_float(std::string_view t, float& v) {
  std::size_t i = 0;
  bool neg = false;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) neg = t[i++] == '-';
  std::string_view body = t.substr(i);
  if (equals_nocase(body, "nan")) {
    v = neg ? -__builtin_nanf("") : __builtin_nanf("");
    return true;
  }
  if (equals_nocase(body, "inf") || equals_nocase(body, "infinity")) {
    v = neg ? -__builtin_inff() : __builtin_inff();
    return true;
  }
  // Syntax: digits with an optional point (at least one digit), then an
  // optional exponent: a letter E or D and an optionally signed integer.
  char buf[128];
  std::string big;
  char* out = buf;
  if (body.size() + 2 > sizeof buf) {
    big.resize(body.size() + 2);
    out = big.data();
  }
  std::size_t n = 0;
  if (neg) out[n++] = '-';
  std::size_t j = 0;
  int digits = 0;
  // On the way, the digits as an integer w (while they fit) and the power
  // of ten of its last digit.
  std::uint64_t w = 0;
  int w_digits = 0;  // digits in w from the first nonzero one
  int w_exp = 0;
  auto digit = [&](bool decimal) {
    const char c = body[j++];
    out[n++] = c;
    ++digits;
    if (w_digits < 19) {
      w = w * 10 + static_cast<std::uint64_t>(c - '0');
      w_digits += w != 0;
      w_exp -= decimal;
    } else {
      w_digits = 99;  // more digits than w holds
    }
  };
  while (j < body.size() && body[j] >= '0' && body[j] <= '9') digit(false);
  if (j < body.size() && body[j] == '.') {
    out[n++] = body[j++];
    while (j < body.size() && body[j] >= '0' && body[j] <= '9') digit(true);
  }
  if (digits == 0) return false;
  int e10 = 0;  // the exponent's value while it has at most four digits
  bool e10_small = true;
  if (j < body.size()) {
    char e = body[j];
    if (e != 'e' && e != 'E' && e != 'd' && e != 'D') return false;
    out[n++] = 'e';
    ++j;
    bool e_neg = false;
    if (j < body.size() && (body[j] == '+' || body[j] == '-')) {
      e_neg = body[j] == '-';
      out[n++] = body[j++];
    }
    if (j == body.size()) return false;
    int e_digits = 0;
    while (j < body.size()) {
      if (body[j] < '0' || body[j] > '9') return false;
      if (++e_digits <= 4) {
        e10 = e10 * 10 + (body[j] - '0');
      } else {
        e10_small = false;
      }
      out[n++] = body[j++];
    }
    if (e_neg) e10 = -e10;
  }
  if (w_digits <= 19 && e10_small && short_float(w, w_exp + e10, neg, v)) return true;
  float parsed = 0;
  auto r = std::from_chars(out, out + n, parsed, std::chars_format::general);
  if (r.ec == std::errc::result_out_of_range) {
    // Too small for a float32 comes out as zero or subnormal; too large is an error.
    out[n] = '\0';
    float f = std::strtof(out, nullptr);
    if (f == __builtin_inff() || f == -__builtin_inff()) return false;
    v = f;
    return true;
  }
  if (r.ec != std::errc() || r.ptr != out + n) return false;
  v = parsed;
  return true;
}

// The plain forms of a value that read_plain converts as it scans them, in
// one pass: p[i..n) begins with the value; on success i is moved past it.
// Other forms (and values that end in anything but a blank or the record's
// end) return false and are left to the value's text and parse_int or
// parse_float, which give the same values for these forms.

// [sign] digits, at most nine of them.
bool scan_plain_int(const char* p, std::size_t n, std::size_t& i, std::int32_t& v) {
  std::size_t k = i;
  const bool neg = k < n && p[k] == '-';
  if (k < n && (p[k] == '-' || p[k] == '+')) ++k;
  const std::size_t first = k;
  std::int32_t x = 0;
  for (; k < n && k - first < 9 && static_cast<unsigned>(p[k] - '0') <= 9; ++k) x = x * 10 + (p[k] - '0');
  if (k == first || (k < n && !is_blank(p[k]))) return false;  // a tenth digit is not a blank
  v = neg ? -x : x;
  i = k;
  return true;
}

// [sign] digits [. digits] [E|e|D|d [sign] digits], at most 18 digits before
// the exponent and at most four in it, of a value that short_float gives.
bool scan_plain_float(const char* p, std::size_t n, std::size_t& i, float& v) {
  std::size_t k = i;
  const bool neg = k < n && p[k] == '-';
  if (k < n && (p[k] == '-' || p[k] == '+')) ++k;
  std::uint64_t w = 0;
  int digits = 0, decimals = 0;
  for (; k < n && static_cast<unsigned>(p[k] - '0') <= 9; ++k, ++digits) {
    w = w * 10 + static_cast<unsigned>(p[k] - '0');
  }
  if (k < n && p[k] == '.') {
    for (++k; k < n && static_cast<unsigned>(p[k] - '0') <= 9; ++k, ++decimals) {
      w = w * 10 + static_cast<unsigned>(p[k] - '0');
    }
  }
  if (digits + decimals == 0 || digits + decimals > 18) return false;
  int e10 = 0;
  if (k < n && (p[k] == 'E' || p[k] == 'e' || p[k] == 'D' || p[k] == 'd')) {
    ++k;
    const bool e_neg = k < n && p[k] == '-';
    if (k < n && (p[k] == '-' || p[k] == '+')) ++k;
    const std::size_t first = k;
    for (; k < n && k - first < 5 && static_cast<unsigned>(p[k] - '0') <= 9; ++k) {
      e10 = e10 * 10 + (p[k] - '0');
    }
    if (k == first || k - first > 4) return false;
    if (e_neg) e10 = -e10;
  }
  if (k < n && !is_blank(p[k])) return false;
  if (!short_float(w, e10 - decimals, neg, v)) return false;
  i = k;
  return true;
}

// ---- writing ----------------------------------------------------------------

constexpr int kRecordWidth = 80;

// Records are built in place in the unit's output buffer: room for a whole
// record and its CR LF is taken when the record starts, and the record is
// committed when it ends.
struct ListWriter {
  int unit;
  char* line;  // the current record, in the unit's output buffer
  int len = 0;
  bool last_numeric = false;

  explicit ListWriter(int u) : unit(u), line(output_space(u, kRecordWidth + 2)) {}

  // Ends the current record; `more` starts the next one.
  void end_line(bool more = true) {
    line[len] = '\r';
    line[len + 1] = '\n';
    output_commit(unit, static_cast<std::size_t>(len) + 2);
    len = 0;
    last_numeric = false;
    if (more) line = output_space(unit, kRecordWidth + 2);
  }
  char* numeric(int w) {
    if (kRecordWidth - len < w) end_line();
    char* p = line + len;
    len += w;
    last_numeric = true;
    return p;
  }
  void text(std::string_view s) {
    bool blank = len == 0 || last_numeric;
    std::size_t need = s.size() + (blank ? 1 : 0);
    if (len > 0 && need > static_cast<std::size_t>(kRecordWidth - len)) {
      end_line();
      blank = true;
    }
    if (blank && len < kRecordWidth) line[len++] = ' ';
    while (!s.empty()) {
      std::size_t room = static_cast<std::size_t>(kRecordWidth - len);
      std::size_t take = std::min(room, s.size());
      std::memcpy(line + len, s.data(), take);
      len += static_cast<int>(take);
      s.remove_prefix(take);
      if (!s.empty()) {
        end_line();
        line[len++] = ' ';
      }
    }
    last_numeric = false;
  }
};

}  // namespace

bool read_plain(std::string_view record, std::span<const ReadItem> items) {
  const char* const p = record.data();
  const std::size_t n = record.size();
  std::size_t i = 0;
  for (const ReadItem& it : items) {
    for (std::size_t j = 0; j < it.n; ++j) {
      // Blanks before the value: fields written in fixed widths stand behind
      // runs of them, found eight at a time.
      constexpr std::uint64_t kBlanks = 0x2020202020202020ull;
      for (std::uint64_t w; i + 8 <= n; i += 8) {
        std::memcpy(&w, p + i, 8);
        if (w != kBlanks) {
          if constexpr (std::endian::native == std::endian::little) {
            i += static_cast<std::size_t>(std::countr_zero(w ^ kBlanks)) / 8;  // the first byte not a space
          }
          break;
        }
      }
      while (i < n && is_blank(p[i])) ++i;
      if (i == n) return false;  // the read goes on to the next record
      if (it.kind == ReadItem::Kind::Int ? scan_plain_int(p, n, i, static_cast<std::int32_t*>(it.p)[j])
                                         : scan_plain_float(p, n, i, static_cast<float*>(it.p)[j])) {
        continue;
      }
      // Any other value runs to the next blank; a comma, slash or repeat sign
      // is left to the general read. (Digits and letters lie above all of these.)
      const std::size_t start = i;
      for (; i < n; ++i) {
        const char c = p[i];
        if (static_cast<unsigned char>(c) > '/') continue;
        if (is_blank(c)) break;
        if (c == ',' || c == '/' || c == '*') return false;
      }
      const std::string_view value(p + start, i - start);
      const bool ok = it.kind == ReadItem::Kind::Int ? parse_int(value, static_cast<std::int32_t*>(it.p)[j])
                                                     : parse_float(value, static_cast<float*>(it.p)[j]);
      if (!ok) return false;
    }
  }
  return true;
}

ListRead::ListRead(int unit) : unit_(unit) {
  if (!next_record(unit_, rec_)) unit_error(unit_, kErrEof);
}

// Next character that is not a blank, crossing record ends (a record end is a
// blank). The end of the file ends the run.
char ListRead::skip_blanks() {
  for (;;) {
    // Fields written in fixed widths stand behind runs of blanks: eight at a time.
    constexpr std::uint64_t kBlanks = 0x2020202020202020ull;
    for (std::uint64_t w; i_ + 8 <= rec_.size(); i_ += 8) {
      std::memcpy(&w, rec_.data() + i_, 8);
      if (w != kBlanks) break;
    }
    while (i_ < rec_.size() && is_blank(rec_[i_])) ++i_;
    if (i_ < rec_.size()) return rec_[i_];
    if (!next_record(unit_, rec_)) unit_error(unit_, kErrEof);
    i_ = 0;
  }
}

// The text of the next value (empty for a null); false when a slash ends the read.
bool ListRead::next_value(std::string_view& value, std::size_t& col, bool& null) {
  for (;;) {
    if (repeat_left_ > 0) {
      --repeat_left_;
      value = repeat_value_;
      col = repeat_col_;
      null = value.empty();
      return true;
    }
    char c = skip_blanks();
    if (c == '/') return false;
    if (c == ',') {
      ++i_;
      if (!sep_seen_) {
        sep_seen_ = true;  // the separator after the previous value
        continue;
      }
      null = true;  // two commas with only blanks between them
      return true;
    }
    // The value runs to the next blank, comma or slash; a repeat sign in it
    // is noted on the way. (Digits and letters lie above all of these.)
    const std::size_t start = i_;
    std::size_t star = std::string_view::npos;
    for (; i_ < rec_.size(); ++i_) {
      const char ch = rec_[i_];
      if (static_cast<unsigned char>(ch) > '/') continue;
      if (ends_value(ch)) break;
      if (ch == '*' && star == std::string_view::npos) star = i_ - start;
    }
    std::string_view tok = rec_.substr(start, i_ - start);
    col = start + 1;
    sep_seen_ = false;
    if (star == std::string_view::npos) {
      value = tok;
      null = false;
      return true;
    }
    // r*c or r*: a repeat count, then the value or nothing (r nulls).
    std::int32_t r;
    if (star == 0 || tok[0] == '+' || tok[0] == '-' || !parse_int(tok.substr(0, star), r)) {
      err_ = kErrListSyntax;
      err_col_ = static_cast<int>(col);
      return false;
    }
    if (r <= 0) {
      err_ = kErrListSyntax;
      err_col_ = static_cast<int>(col);
      return false;
    }
    repeat_value_ = tok.substr(star + 1);
    repeat_col_ = col + star + 1;
    repeat_left_ = r;
  }
}

void ListRead::item(const ReadItem& it) {
  for (std::size_t j = 0; j < it.n; ++j) {
    if (ended_ || err_ != 0) return;
    std::string_view value;
    std::size_t col = 0;
    bool null = false;
    if (!next_value(value, col, null)) {
      ended_ = true;
      return;
    }
    if (null) continue;
    bool ok;
    if (it.kind == ReadItem::Kind::Int) {
      ok = parse_int(value, static_cast<std::int32_t*>(it.p)[j]);
    } else {
      ok = parse_float(value, static_cast<float*>(it.p)[j]);
    }
    if (!ok) {
      err_ = kErrConversion;
      err_col_ = static_cast<int>(col);
    }
  }
}

void ListRead::finish() {
  if (err_ != 0) unit_error(unit_, err_, err_col_);
}

int list_read_or_error(int unit, std::span<const ReadItem> items) {
  ListRead rd(unit);
  for (const ReadItem& it : items) rd.item(it);
  return rd.error();
}

void list_read(int unit, std::span<const ReadItem> items) {
  ListRead rd(unit);
  for (const ReadItem& it : items) rd.item(it);
  rd.finish();
}

void list_write(int unit, std::span<const ListItem> items) {
  ListWriter w(unit);
  for (const ListItem& it : items) {
    switch (it.kind) {
      case ListItem::Kind::Int:
        field_list_int(w.numeric(kListIntWidth), it.i);
        break;
      case ListItem::Kind::Float:
        field_list_float(w.numeric(kListFloatWidth), it.f);
        break;
      case ListItem::Kind::Text:
        w.text(it.s);
        break;
      case ListItem::Kind::IntArray: {
        const auto* a = static_cast<const std::int32_t*>(it.p);
        for (std::size_t k = 0; k < it.n; ++k) field_list_int(w.numeric(kListIntWidth), a[k]);
        break;
      }
      case ListItem::Kind::FloatArray: {
        const auto* a = static_cast<const float*>(it.p);
        for (std::size_t k = 0; k < it.n; ++k) field_list_float(w.numeric(kListFloatWidth), a[k]);
        break;
      }
    }
  }
  w.end_line(false);
}

}  // namespace zark

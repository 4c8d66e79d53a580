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

// The first position at or after i in p[0..n) that is not a blank; n when
// there is none. Fields written in fixed widths stand behind runs of spaces,
// passed eight at a time.
[[gnu::always_inline]] inline std::size_t skip_blanks_from(const char* p, std::size_t n, std::size_t i) {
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
  return i;
}

// ---- the number grammar -----------------------------------------------------
//
// One grammar for every value read list-directed:
//
//   integer  [sign] digits                                  (within int32)
//   real     [sign] digits [. [digits]] [exponent]
//            [sign] . digits [exponent]
//            exponent: E, e, D or d, then [sign] digits
//            and NaN, Inf, Infinity in either case, with a sign or not
//
// scan_int and scan_real read a value where it stands; the plain reader
// (read_plain) scans values in the record itself, the general one
// (ListRead) cuts a value's text first and scans that. The scanners are
// forced inline: read_plain runs them for every value of COMKOR.DAT, and
// called out of line they cost it about a tenth more instructions.

bool is_digit(char c) { return static_cast<unsigned>(c - '0') <= 9; }

// An integer at p[i..n); on success i moves past it.
[[gnu::always_inline]] inline bool scan_int(const char* p, std::size_t n, std::size_t& i, std::int32_t& v) {
  std::size_t k = i;
  bool neg = false;
  if (k < n && (p[k] == '-' || p[k] == '+')) neg = p[k++] == '-';
  const std::size_t first = k;
  // Nine digits always fit; the values in the files have fewer.
  std::int32_t x = 0;
  for (; k < n && k - first < 9 && is_digit(p[k]); ++k) x = x * 10 + (p[k] - '0');
  if (k == first) return false;
  if (k - first == 9 && k < n && is_digit(p[k])) {
    // More digits: within the int32 range only with leading zeros or as ten digits.
    std::int64_t w = x;
    for (; k < n && is_digit(p[k]); ++k) {
      w = w * 10 + (p[k] - '0');
      if (w > 2147483648LL) return false;
    }
    if (!neg && w > 2147483647LL) return false;
    v = static_cast<std::int32_t>(neg ? -w : w);
    i = k;
    return true;
  }
  v = neg ? -x : x;
  i = k;
  return true;
}

// The parts of a real value as scan_real reads them: the value is
// (negative ? -1 : 1) x digits x 10^(exponent - decimals) when `exact`.
struct RealText {
  bool negative = false;
  std::uint64_t digits = 0;  // the mantissa's digits as an integer
  int decimals = 0;          // how many of them stand after the point
  int exponent = 0;
  bool exact = true;  // digits holds the mantissa (at most 19 digits) and the exponent has at most four
};

// A real (not NaN or Inf) at p[i..n); on success i moves past it. The digit
// loops only collect: COMKOR.DAT and the loading file hold millions of values.
[[gnu::always_inline]] inline bool scan_real(const char* p, std::size_t n, std::size_t& i, RealText& r) {
  std::size_t k = i;
  r = {};
  if (k < n && (p[k] == '-' || p[k] == '+')) r.negative = p[k++] == '-';
  const std::size_t first = k;
  std::uint64_t w = 0;
  for (; k < n && is_digit(p[k]); ++k) w = w * 10 + static_cast<unsigned>(p[k] - '0');
  std::size_t count = k - first;
  if (k < n && p[k] == '.') {
    const std::size_t point = ++k;
    for (; k < n && is_digit(p[k]); ++k) w = w * 10 + static_cast<unsigned>(p[k] - '0');
    r.decimals = static_cast<int>(k - point);
    count += k - point;
  }
  if (count == 0) return false;
  r.digits = w;
  r.exact = count <= 19;  // more digits may have wrapped w around
  if (k < n && (p[k] == 'E' || p[k] == 'e' || p[k] == 'D' || p[k] == 'd')) {
    ++k;
    bool e_neg = false;
    if (k < n && (p[k] == '-' || p[k] == '+')) e_neg = p[k++] == '-';
    const std::size_t e_first = k;
    int e = 0;
    for (; k < n && is_digit(p[k]); ++k) {
      if (e < 10000) e = e * 10 + (p[k] - '0');
    }
    if (k == e_first) return false;
    if (k - e_first > 4) r.exact = false;  // e holds only its first digits
    r.exponent = e_neg ? -e : e;
  }
  i = k;
  return true;
}

// The float32 nearest to (neg ? -1 : 1) x w x 10^p10, when one float32
// operation gives it: an integer below 2^24 and a power of ten up to 10^10
// are both exact float32 values, so one multiplication or division rounds
// the decimal value correctly. That is the common case; the others go to
// library_float.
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

// The float32 of a real's text, correctly rounded by the library. Values too
// small for a float32 come out as zero or subnormal; too large is an error.
[[gnu::noinline]] bool library_float(std::string_view text, float& v) {
  // from_chars knows neither D nor a plus sign before the mantissa.
  char buf[128];
  std::string big;
  char* out = buf;
  if (text.size() + 1 > sizeof buf) {
    big.resize(text.size() + 1);
    out = big.data();
  }
  std::size_t n = 0;
  for (std::size_t j = text[0] == '+' ? 1 : 0; j < text.size(); ++j) {
    const char c = text[j];
    out[n++] = c == 'E' || c == 'D' || c == 'd' ? 'e' : c;
  }
  float parsed = 0;
  const auto r = std::from_chars(out, out + n, parsed, std::chars_format::general);
  if (r.ec == std::errc::result_out_of_range) {
    out[n] = '\0';
    const float f = std::strtof(out, nullptr);
    if (f == __builtin_inff() || f == -__builtin_inff()) return false;
    v = f;
    return true;
  }
  if (r.ec != std::errc() || r.ptr != out + n) return false;
  v = parsed;
  return true;
}

// The value of a scanned real when one float32 operation gives it.
[[gnu::always_inline]] inline bool short_value(const RealText& r, float& v) {
  return r.exact && short_float(r.digits, r.exponent - r.decimals, r.negative, v);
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

// NaN, Inf or Infinity, with a sign or not.
bool special_float(std::string_view t, float& v) {
  const bool neg = !t.empty() && t[0] == '-';
  if (!t.empty() && (t[0] == '-' || t[0] == '+')) t.remove_prefix(1);
  if (equals_nocase(t, "nan")) {
    v = neg ? -__builtin_nanf("") : __builtin_nanf("");
    return true;
  }
  if (equals_nocase(t, "inf") || equals_nocase(t, "infinity")) {
    v = neg ? -__builtin_inff() : __builtin_inff();
    return true;
  }
  return false;
}

// A value's whole text as an integer or a real.
bool parse_int(std::string_view t, std::int32_t& v) {
  std::size_t i = 0;
  return scan_int(t.data(), t.size(), i, v) && i == t.size();
}

bool parse_float(std::string_view t, float& v) {
  std::size_t i = 0;
  RealText r;
  if (scan_real(t.data(), t.size(), i, r) && i == t.size()) return short_value(r, v) || library_float(t, v);
  return special_float(t, v);
}

// A value's whole text into entry j of the item.
bool parse_entry(const ReadItem& it, std::size_t j, std::string_view t) {
  return it.kind == ReadItem::Kind::Int ? parse_int(t, static_cast<std::int32_t*>(it.p)[j])
                                        : parse_float(t, static_cast<float*>(it.p)[j]);
}

// A value in a record, followed by a blank or the record's end; on success
// i moves past it. Any other value, and a real that needs library_float, is
// left to read_plain's general path.
bool scan_plain_int(const char* p, std::size_t n, std::size_t& i, std::int32_t& v) {
  std::size_t k = i;
  if (!scan_int(p, n, k, v) || (k < n && !is_blank(p[k]))) return false;
  i = k;
  return true;
}

bool scan_plain_float(const char* p, std::size_t n, std::size_t& i, float& v) {
  std::size_t k = i;
  RealText r;
  if (!scan_real(p, n, k, r) || (k < n && !is_blank(p[k]))) return false;
  if (!short_value(r, v)) return false;  // the library's values too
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
      i = skip_blanks_from(p, n, i);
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
      if (!parse_entry(it, j, std::string_view(p + start, i - start))) return false;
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
    i_ = skip_blanks_from(rec_.data(), rec_.size(), i_);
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
    if (!start_repeat(tok, star, col)) return false;
  }
}

// r*c or r*, standing at column col with its star at tok[star]: a repeat
// count (unsigned, at least 1), then the value or nothing (r nulls). The r
// values are taken from the next calls of next_value. False, with error 59,
// when what stands before the star is not such a count.
bool ListRead::start_repeat(std::string_view tok, std::size_t star, std::size_t col) {
  std::int32_t r;
  if (star == 0 || tok[0] == '+' || tok[0] == '-' || !parse_int(tok.substr(0, star), r) || r <= 0) {
    err_ = kErrListSyntax;
    err_col_ = static_cast<int>(col);
    return false;
  }
  repeat_value_ = tok.substr(star + 1);
  repeat_col_ = col + star + 1;
  repeat_left_ = r;
  return true;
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
    if (!parse_entry(it, j, value)) {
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

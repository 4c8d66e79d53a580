// The format parser and executor. Input: the format text on the first line,
// then bytes that give the internal variable's length, the computed values and
// the items. The format runs twice: as an internal write into a variable (then
// COMPACT, as the reports do) and as a formatted write to a file unit. When
// the internal write succeeds, the file must hold the same text as one record.
//
// Guard: a format is a program, and a program such as (30000(30000('x')))
// legitimately writes for hours. Inputs whose numbers (widths, counts, repeat
// counts, computed values) multiply to more than kMaxCost are skipped: that
// product bounds the work of one statement, times the item count.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "recio/recio.h"

namespace {

constexpr std::size_t kMaxFormat = 256;
constexpr double kMaxCost = 1 << 17;
constexpr int kFileUnit = 7;
constexpr const char* kFileName = "format.out";

struct Bytes {
  const std::uint8_t* p;
  std::size_t n;
  bool take(void* dst, std::size_t k) {
    if (n < k) return false;
    std::memcpy(dst, p, k);
    p += k;
    n -= k;
    return true;
  }
  int byte() {
    std::uint8_t b = 0;
    return take(&b, 1) ? b : -1;
  }
};

// A computed value from one byte: mostly small, sometimes one of the edges.
int computed_value(int b) {
  static constexpr int kEdges[] = {32767, 32768, -1, 0x7fffffff, -0x7fffffff - 1, 100000,
                                   0,     1,     2,  65535,      -32768,          1000,
                                   24,    14,    80, 255};
  if (b < 0) return 1;
  if (b < 240) return b - 8;
  return kEdges[b - 240];
}

// Upper bound of the work: the product of the numbers in the text (digits
// with blanks between them count as one number, as the parser reads them) and
// of the computed values. Numbers after a point (decimals, minimum digits)
// repeat nothing, and numbers above 32767 are refused by the parser: both
// count as 1, so that those paths stay open to the fuzzer.
double cost(std::string_view text, const std::vector<int>& computed) {
  double product = 1;
  double n = -1;
  bool after_point = false;  // the number being read follows a '.'
  bool point = false;        // a '.' was the last character that is not blank
  auto end_number = [&] {
    if (n >= 0 && !after_point && n <= 32767) product *= std::max(1.0, n);
    n = -1;
  };
  for (char c : text) {
    if (c >= '0' && c <= '9') {
      if (n < 0) after_point = point;
      n = (n < 0 ? 0 : n * 10) + (c - '0');
      point = false;
    } else if (c != ' ' && c != '\t') {
      end_number();
      point = c == '.';
    }
  }
  end_number();
  for (int v : computed) product *= std::max(1.0, std::abs(static_cast<double>(v)));
  return product;
}

std::string read_back(const char* name) {
  std::string s;
  std::FILE* f = std::fopen(name, "rb");
  if (f == nullptr) return s;
  char buf[4096];
  std::size_t k;
  while ((k = std::fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, k);
  std::fclose(f);
  return s;
}

// The file written must be the variable's text up to some column k with only
// blanks after it, followed by CR LF (or nothing after a $).
bool same_record(std::string_view file, std::string_view var) {
  for (bool with_end : {true, false}) {
    std::string_view body = file;
    if (with_end) {
      if (body.size() < 2 || body.substr(body.size() - 2) != "\r\n") continue;
      body.remove_suffix(2);
    }
    if (body.size() > var.size() || var.substr(0, body.size()) != body) continue;
    if (var.find_first_not_of(' ', body.size()) == std::string_view::npos) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  zark::fuzz::enter_private_directory("format");
  const auto* nl = static_cast<const std::uint8_t*>(std::memchr(data, '\n', size));
  const std::size_t flen = nl != nullptr ? static_cast<std::size_t>(nl - data) : size;
  if (flen > kMaxFormat) return -1;
  const std::string_view text(reinterpret_cast<const char*>(data), flen);
  Bytes in{data + flen + (nl != nullptr ? 1 : 0), size - flen - (nl != nullptr ? 1 : 0)};

  // The internal variable's length: 0..100 characters.
  const int vb = in.byte();
  const std::size_t var_len = vb < 0 ? 24 : static_cast<std::size_t>(vb % 101);

  // One computed value per '<': a run given another count than the format
  // takes is error 62, as is a format that cannot be parsed.
  std::vector<int> computed;
  const auto marks = static_cast<std::size_t>(std::count(text.begin(), text.end(), '<'));
  for (std::size_t i = 0; i < marks; ++i) computed.push_back(computed_value(in.byte()));
  if (cost(text, computed) > kMaxCost) return -1;

  // Items: a kind byte, then an integer of four bytes or of two, a float32
  // or a short text.
  std::vector<zark::FmtItem> items;
  while (items.size() < 16) {
    const int kind = in.byte();
    if (kind < 0) break;
    if (kind % 4 == 0) {
      std::int32_t v;
      if (!in.take(&v, 4)) break;
      items.emplace_back(v);
    } else if (kind % 4 == 1) {
      std::int16_t v;
      if (!in.take(&v, 2)) break;
      items.emplace_back(std::int32_t{v});
    } else if (kind % 4 == 2) {
      float v;
      if (!in.take(&v, 4)) break;
      items.emplace_back(v);
    } else {
      const int lb = in.byte();
      const std::size_t len = std::min<std::size_t>(lb < 0 ? 0 : static_cast<std::size_t>(lb % 80), in.n);
      items.emplace_back(std::string_view(reinterpret_cast<const char*>(in.p), len));
      in.p += len;
      in.n -= len;
    }
  }

  const zark::Format f = zark::Format::from_text(text);
  char var[100];
  bool internal_ok = false;
  try {
    zark::write_internal(var, var_len, f, items, computed);
    internal_ok = true;
    char compact[100];
    std::memcpy(compact, var, var_len);
    zark::COMPACT(compact, static_cast<int>(var_len));
  } catch (const zark::RunError&) {
  }

  bool file_ok = false;
  try {
    zark::open_unit(kFileUnit, kFileName, {zark::Status::Unknown});
    zark::write_formatted(kFileUnit, f, items, computed);
    zark::close_unit(kFileUnit);
    file_ok = true;
  } catch (const zark::RunError&) {
  }
  zark::finish_units();

  if (internal_ok) {
    const std::string file = read_back(kFileName);
    if (!file_ok || !same_record(file, std::string_view(var, var_len))) {
      std::fprintf(stderr, "internal write and file write disagree (file write %s)\n",
                   file_ok ? "done" : "failed");
      std::abort();
    }
  }
  return 0;
}

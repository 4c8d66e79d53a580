// The table writer: one line per row that is not zero, the row's number and
// the compact G14.7 texts of its entries at fixed columns (the loaded-node
// listing of a case report).
//
// Run through the format engine, a line costs a format run per entry and one
// per line, millions of times per case: the lines are laid out directly here,
// with the number counted in its text and the entries' texts made as words
// (packed_fields.h), in blocks of rows on two threads (lanes.h). Layouts the
// direct path does not cover go through the format engine itself.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "recio/engine/engine.h"
#include "recio/engine/lanes.h"
#include "recio/engine/packed_fields.h"
#include "recio/engine/rows.h"
#include "recio/format.h"
#include "recio/numfmt.h"

namespace zark::engine {
namespace {

constexpr int kTextRoom = 16;    // a text (at most 14 characters) and its blanks, as laid out
constexpr int kLineRoom = 80;    // the most one line takes, CR LF included
constexpr std::size_t kBlockRows = 8192;
static_assert(kBlockRows * kLineRoom <= std::size_t{1} << 20);  // a lane's room

// Whether the direct layout below covers `layout` for rows numbered up to
// `last`: the number fits its field and two words; the first text starts
// within the blanks laid after the number, at least one column after it (the
// blank before a text is laid with it); each text starts after the one
// before it can end (14 characters) and no later than the blanks laid after
// it reach; the line fits its room.
bool direct_layout(const TableLayout& layout, std::size_t n, std::size_t last) {
  const int w = layout.number_width;
  if (w < 1 || w > 16 || last > 2147483647u || NDIG(static_cast<std::int32_t>(last)) > w) return false;
  const auto& c = layout.columns;
  if (c[0] < w + 2 || c[0] > 25) return false;
  for (std::size_t j = 1; j < n; ++j) {
    if (c[j] - c[j - 1] < 15 || c[j] - c[j - 1] > 17) return false;
  }
  return c[n - 1] - 1 + kTextRoom + 2 <= kLineRoom;
}

// One line per call. The row number is kept as two 64-bit words (memory
// order: first column in the lowest byte) and counted in them: put together
// byte by byte and read back whole, it would stall the processor on every
// line. N (1 to 3) is a template argument: the loop over the entries of a
// line then unrolls.
template <std::size_t N>
struct TableLine {
  static constexpr std::uint64_t kBlanks = 0x2020202020202020ull;
  std::size_t column[N];  // first column of each text, from 0
  // Columns 1 to 16 of the line: the number as I<w> prints it, then blanks;
  // its units digit (column w) is byte `units_shift / 8` of number_high when
  // units_high, else of number_low. The two words are read one by one: a
  // 16-byte read right after next_row() changed one of them would stall.
  std::uint64_t number_low, number_high;
  bool units_high;
  int units_shift;
  // The text of the entry met last in each column: a load group gives every
  // node of its run the same loads, so a text is mostly made once per run of
  // rows and copied after that.
  std::uint32_t last_bits[N];
  char last_text[N][kTextRoom];
  std::size_t last_len[N];

  // The line of row `number` comes first.
  TableLine(const TableLayout& layout, std::int32_t number)
      : units_high(layout.number_width - 1 >= 8), units_shift(8 * ((layout.number_width - 1) % 8)) {
    char text[16];
    std::memset(text, ' ', sizeof text);
    field_I(text, layout.number_width, -1, number);
    std::memcpy(&number_low, text, 8);
    std::memcpy(&number_high, text + 8, 8);
    for (std::size_t j = 0; j < N; ++j) {
      column[j] = static_cast<std::size_t>(layout.columns[j] - 1);
      last_bits[j] = 0;
      last_len[j] = compact_G14_7(last_text[j], 0.0f);
    }
  }

  // Steps the number on by one: the last digit goes up by one, and only a
  // 9 there needs the carry.
  void next_row() {
    std::uint64_t& word = units_high ? number_high : number_low;
    if (((word >> units_shift) & 0xFF) != '9') {
      word += std::uint64_t{1} << units_shift;
      return;
    }
    char text[16];
    std::memcpy(text, &number_low, 8);
    std::memcpy(text + 8, &number_high, 8);
    std::size_t i = (units_high ? 8 : 0) + static_cast<std::size_t>(units_shift / 8);
    while (text[i] == '9') text[i--] = '0';
    text[i] = text[i] == ' ' ? '1' : static_cast<char>(text[i] + 1);
    std::memcpy(&number_low, text, 8);
    std::memcpy(&number_high, text + 8, 8);
  }

  // Writes the line of the current row into out[0..kLineRoom) and returns
  // its length.
  std::size_t write(char* out, const float* row) {
    std::memcpy(out, &number_low, 8);
    std::memcpy(out + 8, &number_high, 8);
    std::memcpy(out + 16, &kBlanks, 8);  // up to the first text
    std::size_t end = 0;
    // Unrolled: the loop's own upkeep cost as much as the copies of the texts.
#pragma GCC unroll 3
    for (std::size_t j = 0; j < N; ++j) {
      const auto bits = std::bit_cast<std::uint32_t>(row[j]);
      if (bits != last_bits[j]) {
        last_len[j] = compact_G14_7(last_text[j], row[j]);
        last_bits[j] = bits;
      }
      // The 16 bytes of a text reach the next text's column, or the one
      // before it, which gets its blank here.
      out[column[j] - 1] = ' ';
      std::memcpy(out + column[j], last_text[j], kTextRoom);
      end = column[j] + last_len[j];
    }
    out[end] = '\r';
    out[end + 1] = '\n';
    return end + 2;
  }
};

template <std::size_t N>
void write_direct(int unit, const float* rows, std::size_t count, const TableLayout& layout) {
  write_in_lanes(unit, (count + kBlockRows - 1) / kBlockRows, kBlockRows * kLineRoom, [&](std::size_t b, char* out) {
    const std::size_t first = b * kBlockRows, end = std::min(count, first + kBlockRows);
    TableLine<N> line(layout, static_cast<std::int32_t>(first + 1));
    char* p = out;
    for (std::size_t i = first; i < end; ++i, line.next_row()) {
      const float* row = rows + i * N;
      if (!row_is_zero(row, N)) p += line.write(p, row);
    }
    return static_cast<std::size_t>(p - out);
  });
}

// The same lines through the format engine.
void write_formatted_lines(int unit, const float* rows, std::size_t count, std::size_t n, const TableLayout& layout) {
  static const Format line("(I<>, T<>, A, T<>, A, :, T<>, A)");
  static const Format g14_7("(G14.7)");
  const int computed[] = {layout.number_width, layout.columns[0], layout.columns[1], layout.columns[2]};
  char texts[3][24];
  std::vector<FmtItem> items;
  for (std::size_t i = 0; i < count; ++i) {
    const float* row = rows + i * n;
    if (row_is_zero(row, n)) continue;
    items.assign(1, FmtItem(static_cast<std::int32_t>(i + 1)));
    for (std::size_t j = 0; j < n; ++j) {
      write_internal(texts[j], sizeof texts[j], g14_7, {row[j]});
      COMPACT(texts[j], sizeof texts[j]);
      const std::string_view v(texts[j], sizeof texts[j]);
      items.emplace_back(v.substr(0, v.find_last_not_of(' ') + 1));
    }
    write_formatted(unit, line, items, computed);
  }
}

}  // namespace

void write_table(int unit, std::span<const float> rows, std::size_t n, const TableLayout& layout) {
  if (n < 1 || n > 3) return;
  const std::size_t count = rows.size() / n;
  if (count == 0) return;
  if (!direct_layout(layout, n, count)) return write_formatted_lines(unit, rows.data(), count, n, layout);
  switch (n) {
    case 1: return write_direct<1>(unit, rows.data(), count, layout);
    case 2: return write_direct<2>(unit, rows.data(), count, layout);
    default: return write_direct<3>(unit, rows.data(), count, layout);
  }
}

}  // namespace zark::engine

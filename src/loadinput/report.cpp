// The case report: header, case codes with their words, plastic limit, the
// loaded-node count and the table of loaded nodes.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "loadinput/loadinput.h"
#include "recio/recio.h"

namespace zark {
namespace {

// The loaded-node listing writes every load as the internal write (G14.7)
// shortened by COMPACT, and one line per node with the line format
// (I<d+3>, T<d+7>, A, T<d+23>, A, :, T<d+40>, A). Run through the format
// engine that costs a format run per value and per line, millions of times
// per case; the code below lays out the same bytes directly, with
// compact_G14_7 for the loads.

// One line of the listing per call: the node number right-justified in d + 3
// columns, each load from its column on (blanks in between), the record
// ending after the last load, then CR LF. The loads are at most 14
// characters, so none reaches the next load's column. NDIM (1 to 3) is a
// template argument: the loop over the loads of a line then unrolls.
//
// The node number is kept as two 64-bit words (memory order: first column in
// the lowest byte) and counted in them: put together byte by byte and read
// back whole, it would stall the processor on every line.
template <std::size_t NDIM>
struct ListingLine {
  static constexpr std::uint64_t kBlanks = 0x2020202020202020ull;
  std::size_t column[3];  // first column of each load, from 0: d + 6, d + 22, d + 39
  // Columns 1 to 16 of the line: the node number as I<d+3> prints it, then
  // blanks; its units digit (column d + 3) is byte `units_shift / 8` of
  // node_high when units_high, else of node_low. The two words are read one
  // by one: a 16-byte read right after next_node() changed one of them would
  // stall.
  std::uint64_t node_low, node_high;
  bool units_high;
  int units_shift;
  // The text of the load met last in each direction: a load group gives
  // every node of its run the same loads, so the text is mostly made once
  // per run of nodes and copied after that.
  std::uint32_t last_bits[3] = {0, 0, 0};
  char last_text[3][16];
  std::size_t last_len[3];

  // The line of node k comes first; d is NDIG(NN), at most 11.
  ListingLine(int d, std::int32_t k)
      : column{static_cast<std::size_t>(d + 6), static_cast<std::size_t>(d + 22),
               static_cast<std::size_t>(d + 39)},
        units_high(d + 2 >= 8),
        units_shift(8 * ((d + 2) % 8)) {
    char text[16];
    std::memset(text, ' ', sizeof text);
    field_I(text, d + 3, -1, k);
    std::memcpy(&node_low, text, 8);
    std::memcpy(&node_high, text + 8, 8);
    for (std::size_t j = 0; j < 3; ++j) last_len[j] = compact_G14_7(last_text[j], 0.0f);
  }

  // Room that write() needs: the 16 columns of the third load end at column
  // d + 55, 66 at most.
  static constexpr std::size_t space() { return 80; }

  // Steps the node number on by one. The listing visits every node in
  // order, so counting in the text is cheaper than printing each number:
  // the last digit goes up by one, and only a 9 there needs the carry.
  void next_node() {
    std::uint64_t& word = units_high ? node_high : node_low;
    if (((word >> units_shift) & 0xFF) != '9') {
      word += std::uint64_t{1} << units_shift;
      return;
    }
    char text[16];
    std::memcpy(text, &node_low, 8);
    std::memcpy(text + 8, &node_high, 8);
    std::size_t i = (units_high ? 8 : 0) + static_cast<std::size_t>(units_shift / 8);
    while (text[i] == '9') text[i--] = '0';
    text[i] = text[i] == ' ' ? '1' : static_cast<char>(text[i] + 1);
    std::memcpy(&node_low, text, 8);
    std::memcpy(&node_high, text + 8, 8);
  }

  // Writes the line of the current node, whose loads are row[0..NDIM), into
  // out[0..space()) and returns its length. row_digits is null, or holds the
  // roundings of the loads.
  std::size_t write(char* out, const float* row, const Digits7* row_digits) {
    std::memcpy(out, &node_low, 8);
    std::memcpy(out + 8, &node_high, 8);
    std::memcpy(out + 16, &kBlanks, 8);  // up to the first load (column 17 when d is 11)
    std::size_t end = 0;
    // Unrolled: the loop's own upkeep cost as much as the copies of the loads.
#pragma GCC unroll 3
    for (std::size_t j = 0; j < NDIM; ++j) {
      const auto bits = std::bit_cast<std::uint32_t>(row[j]);
      if (bits != last_bits[j]) {
        last_len[j] = row_digits != nullptr ? compact_G14_7(last_text[j], row[j], row_digits[j])
                                            : compact_G14_7(last_text[j], row[j]);
        last_bits[j] = bits;
      }
      // The 16 columns of a load reach the next load's column, or the one
      // before it (the blank after the second load).
      out[column[j] - 1] = ' ';
      std::memcpy(out + column[j], last_text[j], 16);
      end = column[j] + last_len[j];
    }
    out[end] = '\r';
    out[end + 1] = '\n';
    return end + 2;
  }
};

// The lines of the nodes first..last that carry a load (a NaN counts as a
// load), laid out in `out`, which has room for ListingLine::space() per node.
// digits is null, or holds the roundings of P. Returns the bytes laid out.
template <std::size_t NDIM>
std::size_t list_nodes(int d, const std::vector<float>& P, const Digits7* digits, std::int32_t first,
                       std::int32_t last, char* out) {
  ListingLine<NDIM> line(d, first);
  char* p = out;
  for (std::int32_t k = first; k <= last; ++k, line.next_node()) {
    const std::size_t at = static_cast<std::size_t>(k - 1) * NDIM;
    const float* row = &P[at];
    float sum = 0.0f;
    for (std::size_t j = 0; j < NDIM; ++j) sum += std::fabs(row[j]);
    if (sum == 0.0f) continue;
    p += line.write(p, row, digits != nullptr ? digits + at : nullptr);
  }
  return static_cast<std::size_t>(p - out);
}

// The listing of a case goes out in blocks of nodes laid out on two cores
// (write_in_lanes): the formatting is the bulk of a case's cost.
constexpr std::size_t kBlockNodes = 8192;

template <std::size_t NDIM>
void write_listing(int unit, int d, const std::vector<float>& P, const Digits7* digits, std::int32_t NN) {
  const std::size_t nn = static_cast<std::size_t>(NN);
  write_in_lanes(unit, (nn + kBlockNodes - 1) / kBlockNodes, kBlockNodes * ListingLine<NDIM>::space(),
                 [&](std::size_t b, char* out) {
                   const std::size_t first = b * kBlockNodes + 1;
                   const std::size_t last = std::min(nn, first + kBlockNodes - 1);
                   return list_nodes<NDIM>(d, P, digits, static_cast<std::int32_t>(first),
                                           static_cast<std::int32_t>(last), out);
                 });
}

}  // namespace

void report_case(const Model& m, const Texts& t, std::int32_t ICASE, std::int32_t NLNOD,
                 const std::vector<float>& P, const std::vector<Digits7>& P_digits) {
  const int u = kListingUnit;
  write_formatted(u, t.case_header, {ICASE});
  write_formatted(u, t.codes_title, {});
  const std::string_view word = t.printing_word[m.KTIP < 0 ? 0 : m.KTIP == 0 ? 1 : 2];
  write_formatted(u, t.printing, {word, m.KTIP});
  write_formatted(u, t.geometry, {m.ICOR == 0 ? t.no_word : t.yes_word, m.ICOR});
  write_formatted(u, t.self_weight, {m.IM == 0 ? t.no_word : t.yes_word, m.IM});
  static const Format kCountLine("(/, A, I<>)");  // an empty line, a text and a number in the width given
  if (m.LNIP != 0) write_formatted(u, kCountLine, {t.plastic_limit, m.LNIP}, {NDIG(m.LNIP)});
  const int d = NDIG(m.NN);
  write_formatted(u, kCountLine, {t.loaded_nodes, NLNOD}, {d});
  std::string unit_text = "(";
  unit_text += m.UNITF.trimmed();
  unit_text += ")";
  static const Format kListingHeader("(T3, A, T<>, A, A)");
  write_formatted(u, kListingHeader, {t.node_word, m.NDIM == 3 ? t.directions_3d : t.directions_2d, unit_text},
                  {d + 7});
  if (m.NN <= 0 || m.NDIM <= 0) return;

  // The loaded nodes: every node whose loads are not all zero.
  const Digits7* digits = P_digits.size() == P.size() ? P_digits.data() : nullptr;
  switch (m.NDIM) {
    case 1:
      write_listing<1>(u, d, P, digits, m.NN);
      break;
    case 2:
      write_listing<2>(u, d, P, digits, m.NN);
      break;
    default:  // 3: COMKOR.DAT allows no more, and NDIM <= 0 lists no nodes
      write_listing<3>(u, d, P, digits, m.NN);
      break;
  }
}

}  // namespace zark

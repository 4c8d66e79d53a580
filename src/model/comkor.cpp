// COMKOR.DAT: eight list-directed records (counts, node-code rows, node-value
// rows, status, group properties, global codes, one single value, case codes)
// and seven text lines (three file names, three unit names, the language).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <system_error>
#include <thread>
#include <type_traits>

#include "model/model.h"
#include "recio/recio.h"

namespace zark {
namespace {

constexpr const char* kComkor = "COMKOR.DAT";

std::span<std::int32_t> row_of(std::vector<std::int32_t>& a, std::int32_t node, std::int32_t ndim) {
  return {a.data() + static_cast<std::size_t>(node - 1) * static_cast<std::size_t>(ndim),
          static_cast<std::size_t>(ndim)};
}
std::span<float> row_of(std::vector<float>& a, std::int32_t node, std::int32_t ndim) {
  return {a.data() + static_cast<std::size_t>(node - 1) * static_cast<std::size_t>(ndim),
          static_cast<std::size_t>(ndim)};
}

// Sizes a node array to NN rows of NDIM entries, all zero; false when the
// memory cannot be had.
template <typename T>
bool make_node_array(std::vector<T>& a, const Model& m) {
  const long long rows = m.NN > 0 ? m.NN : 0;
  const long long cols = m.NDIM > 0 ? m.NDIM : 0;
  return allocate(a, rows * cols);
}

// Whether ICOD and VNOD, which the model holds together, fit into the memory
// that can still be had. Each array is also asked for on its own when it is
// made, but VNOD is made on a second core while ICOD is filled: its own ask
// would still count the memory that ICOD is taking.
bool node_arrays_fit(const Model& m) {
  const unsigned long long rows = m.NN > 0 ? static_cast<unsigned long long>(m.NN) : 0;
  const unsigned long long cols = m.NDIM > 0 ? static_cast<unsigned long long>(m.NDIM) : 0;
  return memory_left_for(rows * cols * (sizeof(std::int32_t) + sizeof(float)));
}

// Ends the run for a node array that cannot be had, with the record layer's
// report on the unit read.
[[noreturn]] void no_node_memory(const Model& m, int unit) {
  const long long rows = m.NN > 0 ? m.NN : 0;
  const long long cols = m.NDIM > 0 ? m.NDIM : 0;
  throw_io_error(kErrNoMemory, unit, "",
                 "  while reading unit " + std::to_string(unit) + ", file " + unit_path(unit) + ": " +
                     std::to_string(rows) + " x " + std::to_string(cols) + " node entries\r\n");
}

// Ends the run for a row that names a node outside 1..NN; the unit's current
// record is where the node number stands.
[[noreturn]] void node_outside(const Model& m, std::int32_t node, int unit) {
  stop_run(" *ZARK: " + unit_path(unit) + ", record " + std::to_string(record_number(unit)) +
           ": node number " + std::to_string(node) + " is outside 1.." + std::to_string(m.NN));
}

// Reads `count` rows "node, NDIM values" into `a`. A row may be cut short by a
// slash: the entries it does not supply keep their values. Nearly every row
// is one record of plain numbers, which read_plain takes on its own; any
// other row is read by the general list-directed read from the same record.
template <typename T>
void read_rows(Model& m, std::vector<T>& a, std::int32_t count, int unit) {
  const std::size_t ndim = m.NDIM > 0 ? static_cast<std::size_t>(m.NDIM) : 0;  // at most 3
  T values[3];
  for (std::int32_t r = 0; r < count; ++r) {
    std::string_view rec;
    if (!next_record(unit, rec)) unit_error(unit, kErrEof);
    std::int32_t node = 0;
    if (read_plain(rec, {node, std::span<T>(values, ndim)})) {
      if (node < 1 || node > m.NN) node_outside(m, node, unit);
      if (ndim > 0) {
        T* row = row_of(a, node, m.NDIM).data();
        for (std::size_t j = 0; j < ndim; ++j) row[j] = values[j];
      }
      continue;
    }
    ListRead rd(unit, rec);
    node = 0;
    rd.item(node);
    rd.finish();
    if (node < 1 || node > m.NN) node_outside(m, node, unit);
    if (ndim > 0) rd.item(row_of(a, node, m.NDIM));
    rd.finish();
  }
}

// A code row counts as zero when its entries sum to 0 (in 32-bit wrapping
// arithmetic); a value row when each entry equals 0 (-0 does, NaN does not).
inline bool row_is_zero(const std::int32_t* row, std::size_t n) {
  std::uint32_t sum = 0;
  for (std::size_t j = 0; j < n; ++j) sum += static_cast<std::uint32_t>(row[j]);
  return sum == 0;
}
inline bool row_is_zero(const float* row, std::size_t n) {
  bool zero = true;
  for (std::size_t j = 0; j < n; ++j) zero &= row[j] == 0.0f;
  return zero;
}

// The rows of `a` (nn rows of N entries) that are not zero.
template <std::size_t N, typename T>
std::int32_t rows_not_zero(const T* a, std::size_t nn) {
  std::int32_t count = 0;
  for (std::size_t i = 0; i < nn; ++i) count += row_is_zero(a + i * N, N) ? 0 : 1;
  return count;
}

// The rows of `a` that are not zero, each written as the list-directed record
// "node, N values": one record, as every row of N <= 3 fits in 80 columns. The
// nodes go in blocks, laid out on two cores.
template <std::size_t N, typename T>
void write_rows(int unit, const T* a, std::size_t nn) {
  constexpr std::size_t kWidth = std::is_same_v<T, float> ? kListFloatWidth : kListIntWidth;
  constexpr std::size_t kRecord = kListIntWidth + N * kWidth + 2;  // with CR LF
  static_assert(kRecord - 2 <= 80);
  constexpr std::size_t kBlockNodes = 8192;
  static_assert(kBlockNodes * kRecord <= std::size_t{1} << 20);  // write_in_lanes' room
  const std::size_t blocks = (nn + kBlockNodes - 1) / kBlockNodes;
  write_in_lanes(unit, blocks, kBlockNodes * kRecord, [&](std::size_t b, char* out) {
    const std::size_t first = b * kBlockNodes, end = std::min(nn, first + kBlockNodes);
    char* p = out;
    for (std::size_t i = first; i < end; ++i) {
      const T* row = a + i * N;
      if (row_is_zero(row, N)) continue;
      field_list_int(p, static_cast<std::int32_t>(i + 1));
      p += kListIntWidth;
      for (std::size_t j = 0; j < N; ++j, p += kWidth) {
        if constexpr (std::is_same_v<T, float>) {
          field_list_float(p, row[j]);
        } else if (static_cast<std::uint32_t>(row[j]) < 10) {  // most codes: the field is copied
          std::memcpy(p, "           0", kListIntWidth);
          p[kListIntWidth - 1] = static_cast<char>('0' + row[j]);
        } else {
          field_list_int(p, row[j]);
        }
      }
      p[0] = '\r';
      p[1] = '\n';
      p += 2;
    }
    return static_cast<std::size_t>(p - out);
  });
}

// The counts of the rows that are not zero (values only when the model has
// value rows), then those rows, for NDIM = N.
template <std::size_t N>
void write_node_rows(const Model& m, int unit) {
  const std::size_t nn = m.NN > 0 ? static_cast<std::size_t>(m.NN) : 0;
  const bool values = m.NRVAL >= 1;
  // The two counts are taken on two cores when a second thread can be had.
  std::int32_t nrcod = 0, nrval = 0;
  {
    std::jthread counter;
    if (values) {
      try {
        counter = std::jthread([&] { nrval = rows_not_zero<N>(m.VNOD.data(), nn); });
      } catch (const std::system_error&) {
        nrval = rows_not_zero<N>(m.VNOD.data(), nn);
      }
    }
    nrcod = rows_not_zero<N>(m.ICOD.data(), nn);
  }
  list_write(unit, {m.NN, nrcod, nrval, m.NE, m.NDIM, m.NC6, m.NC7});
  write_rows<N>(unit, m.ICOD.data(), nn);
  if (values) write_rows<N>(unit, m.VNOD.data(), nn);
}

// As write_node_rows, for any other NDIM: no rows without directions, and
// rows of more than three directions record by record, as list_write spreads
// them over records.
void write_node_rows_list(const Model& m, int unit) {
  const std::size_t ndim = m.NDIM > 0 ? static_cast<std::size_t>(m.NDIM) : 0;
  const std::size_t nn = ndim > 0 && m.NN > 0 ? static_cast<std::size_t>(m.NN) : 0;
  const bool values = m.NRVAL >= 1;
  std::int32_t nrcod = 0, nrval = 0;
  for (std::size_t i = 0; i < nn; ++i) nrcod += row_is_zero(&m.ICOD[i * ndim], ndim) ? 0 : 1;
  for (std::size_t i = 0; values && i < nn; ++i) nrval += row_is_zero(&m.VNOD[i * ndim], ndim) ? 0 : 1;
  list_write(unit, {m.NN, nrcod, nrval, m.NE, m.NDIM, m.NC6, m.NC7});
  for (std::size_t i = 0; i < nn; ++i) {
    const std::int32_t* row = &m.ICOD[i * ndim];
    if (row_is_zero(row, ndim)) continue;
    list_write(unit, {static_cast<std::int32_t>(i + 1), std::span<const std::int32_t>(row, ndim)});
  }
  for (std::size_t i = 0; values && i < nn; ++i) {
    const float* row = &m.VNOD[i * ndim];
    if (row_is_zero(row, ndim)) continue;
    list_write(unit, {static_cast<std::int32_t>(i + 1), std::span<const float>(row, ndim)});
  }
}

}  // namespace

bool romanian(const Model& m) { return m.LANG[0] == 'R' || m.LANG[0] == 'r'; }

void read_comkor(Model& m, int unit) {
  open_unit(unit, kComkor, {Status::Old});
  list_read(unit, {m.NN, m.NRCOD, m.NRVAL, m.NE, m.NDIM, m.NC6, m.NC7});
  if (m.NDIM > 3) {
    stop_run(" *ZARK: " + unit_path(unit) + ", record " + std::to_string(record_number(unit)) + ": NDIM = " +
             std::to_string(m.NDIM) + " is more than 3 directions");
  }
  if (!node_arrays_fit(m) || !make_node_array(m.ICOD, m)) no_node_memory(m, unit);
  // The system's fresh zeroed pages for a node array cost about a third of
  // reading the rows, so VNOD is made on a second core while the code rows
  // are read. It is asked for once ICOD holds its memory, as it would be after
  // the code rows, and its failure is reported after them.
  bool vnod_made = false;
  {
    std::jthread maker;
    try {
      maker = std::jthread([&] { vnod_made = make_node_array(m.VNOD, m); });
    } catch (const std::system_error&) {
    }
    read_rows(m, m.ICOD, m.NRCOD, unit);
    if (!maker.joinable()) vnod_made = make_node_array(m.VNOD, m);
  }
  if (!vnod_made) no_node_memory(m, unit);
  read_rows(m, m.VNOD, m.NRVAL, unit);
  list_read(unit, {m.IS1, m.IS2, m.IS3, m.IS4, m.NERR});
  list_read(unit, {std::span<float>(m.PG1), std::span<float>(m.PG2), std::span<float>(m.PG3),
                   std::span<float>(m.RO), std::span<float>(m.PG5), std::span<float>(m.PG6),
                   std::span<std::int32_t>(m.LGR)});
  list_read(unit, {m.LNIT, m.EPS, m.KOD, m.NCASES, m.PRETENS, m.G});
  list_read(unit, {m.IR7});
  list_read(unit, {m.KTIP, m.ICOR, m.IM, m.LNIP, m.RC5, m.RC6, m.IC7});
  read_line_A(unit, m.FMOD.data(), m.FMOD.size());
  read_line_A(unit, m.FLIST.data(), m.FLIST.size());
  read_line_A(unit, m.FINC.data(), m.FINC.size());
  read_line_A(unit, m.UNITL.data(), m.UNITL.size());
  read_line_A(unit, m.UNIT2.data(), m.UNIT2.size());
  read_line_A(unit, m.UNITF.data(), m.UNITF.size());
  read_line_A(unit, m.LANG.data(), m.LANG.size());
  close_unit(unit);
}

void write_comkor(const Model& m, int unit) {
  OpenSpec spec{Status::Old};
  spec.sync_on_close = true;
  open_unit(unit, kComkor, spec);
  // The counts written are those of the rows written, so that the file
  // always reads back. Without directions there are no rows.
  switch (m.NDIM) {
    case 1: write_node_rows<1>(m, unit); break;
    case 2: write_node_rows<2>(m, unit); break;
    case 3: write_node_rows<3>(m, unit); break;
    default: write_node_rows_list(m, unit); break;
  }
  list_write(unit, {m.IS1, m.IS2, m.IS3, m.IS4, m.NERR});
  list_write(unit, {std::span<const float>(m.PG1), std::span<const float>(m.PG2),
                    std::span<const float>(m.PG3), std::span<const float>(m.RO),
                    std::span<const float>(m.PG5), std::span<const float>(m.PG6),
                    std::span<const std::int32_t>(m.LGR)});
  list_write(unit, {m.LNIT, m.EPS, m.KOD, m.NCASES, m.PRETENS, m.G});
  list_write(unit, {m.IR7});
  list_write(unit, {m.KTIP, m.ICOR, m.IM, m.LNIP, m.RC5, m.RC6, m.IC7});
  put_record(unit, m.FMOD.view());
  put_record(unit, m.FLIST.view());
  put_record(unit, m.FINC.view());
  put_record(unit, m.UNITL.view());
  put_record(unit, m.UNIT2.view());
  put_record(unit, m.UNITF.view());
  put_record(unit, m.LANG.view());
  close_unit(unit);
}

}  // namespace zark

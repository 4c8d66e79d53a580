// COMKOR.DAT: eight list-directed records (counts, node-code rows, node-value
// rows, status, group properties, global codes, one single value, case codes)
// and seven text lines (three file names, three unit names, the language).
#include <cmath>
#include <span>
#include <string>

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

// Creates a node array of NN rows and NDIM columns, all zero. Memory that
// cannot be had ends the run with the record layer's report on the unit read.
template <typename T>
void create_node_array(std::vector<T>& a, const Model& m, int unit) {
  long long rows = m.NN > 0 ? m.NN : 0;
  long long cols = m.NDIM > 0 ? m.NDIM : 0;
  if (!allocate(a, rows * cols)) {
    throw_io_error(kErrNoMemory, unit, "",
                   "  while reading unit " + std::to_string(unit) + ", file " + unit_path(unit) +
                       ": " + std::to_string(rows) + " x " + std::to_string(cols) + " node entries\r\n");
  }
}

// Reads `count` rows "node, NDIM values" into `a`. A row may be cut short by a
// slash: the entries it does not supply keep their values.
template <typename T>
void read_rows(Model& m, std::vector<T>& a, std::int32_t count, int unit) {
  for (std::int32_t r = 0; r < count; ++r) {
    ListRead rd(unit);
    std::int32_t node = 0;
    rd.item(node);
    rd.finish();
    const long long record = record_number(unit);  // where the node number stands
    if (node < 1 || node > m.NN) {
      stop_run(" *ZARK: " + unit_path(unit) + ", record " + std::to_string(record) + ": node number " +
               std::to_string(node) + " is outside 1.." + std::to_string(m.NN));
    }
    if (m.NDIM > 0) rd.item(row_of(a, node, m.NDIM));
    rd.finish();
  }
}

bool row_is_zero(const Model& m, const std::int32_t* row) {
  std::int32_t sum = 0;
  for (std::int32_t j = 0; j < m.NDIM; ++j) {
    sum = static_cast<std::int32_t>(static_cast<std::uint32_t>(sum) + static_cast<std::uint32_t>(row[j]));
  }
  return sum == 0;
}

bool row_is_zero(const Model& m, const float* row) {
  for (std::int32_t j = 0; j < m.NDIM; ++j) {
    if (!(row[j] == 0.0f)) return false;  // NaN counts as not zero, -0 as zero
  }
  return true;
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
  create_node_array(m.ICOD, m, unit);
  read_rows(m, m.ICOD, m.NRCOD, unit);
  create_node_array(m.VNOD, m, unit);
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
  const std::size_t ndim = m.NDIM > 0 ? static_cast<std::size_t>(m.NDIM) : 0;
  const std::size_t nn = m.NN > 0 ? static_cast<std::size_t>(m.NN) : 0;
  // The counts written are those of the rows written, so that the file
  // always reads back.
  std::int32_t nrcod = 0, nrval = 0;
  if (ndim > 0) {
    for (std::size_t i = 0; i < nn; ++i) nrcod += row_is_zero(m, &m.ICOD[i * ndim]) ? 0 : 1;
    if (m.NRVAL >= 1) {
      for (std::size_t i = 0; i < nn; ++i) nrval += row_is_zero(m, &m.VNOD[i * ndim]) ? 0 : 1;
    }
  }

  OpenSpec spec{Status::Old};
  spec.sync_on_close = true;
  open_unit(unit, kComkor, spec);
  list_write(unit, {m.NN, nrcod, nrval, m.NE, m.NDIM, m.NC6, m.NC7});
  if (ndim > 0) {
    for (std::size_t i = 0; i < nn; ++i) {
      const std::int32_t* row = &m.ICOD[i * ndim];
      if (row_is_zero(m, row)) continue;
      list_write(unit, {static_cast<std::int32_t>(i + 1), std::span<const std::int32_t>(row, ndim)});
    }
    if (m.NRVAL >= 1) {
      for (std::size_t i = 0; i < nn; ++i) {
        const float* row = &m.VNOD[i * ndim];
        if (row_is_zero(m, row)) continue;
        list_write(unit, {static_cast<std::int32_t>(i + 1), std::span<const float>(row, ndim)});
      }
    }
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

// COMKOR.DAT: eight list-directed records (counts, node-code rows, node-value
// rows, status, group properties, global codes, one single value, case codes)
// and seven text lines (three file names, three unit names, the language).
#include <cstdint>
#include <span>
#include <string>

#include "model/model.h"
#include "recio/engine/engine.h"
#include "recio/recio.h"

namespace zark {
namespace {

constexpr const char* kComkor = "COMKOR.DAT";

// The row of node `node` (from 1) in a node array of `ndim` entries a row.
template <typename T>
std::span<T> row_of(std::vector<T>& a, std::int32_t node, std::size_t ndim) {
  return {a.data() + static_cast<std::size_t>(node - 1) * ndim, ndim};
}

// Sizes a node array to NN rows of NDIM entries, all zero; false when the
// memory cannot be had.
template <typename T>
bool make_node_array(std::vector<T>& a, const Model& m) {
  return allocate(a, m.node_entries());
}

// Whether ICOD and VNOD, which the model holds together, fit into the memory
// that can still be had, asked before either is made: a model that cannot be
// held is refused before its code rows are read.
bool node_arrays_fit(const Model& m) {
  return memory_left_for(m.node_entries() * (sizeof(std::int32_t) + sizeof(float)));
}

// Ends the run for a node array that cannot be had, with the record layer's
// report on the unit read.
[[noreturn]] void no_node_memory(const Model& m, int unit) {
  throw_io_error(kErrNoMemory, unit, "",
                 "  while reading unit " + std::to_string(unit) + ", file " + unit_path(unit) + ": " +
                     std::to_string(as_size(m.NN)) + " x " + std::to_string(as_size(m.NDIM)) +
                     " node entries\r\n");
}

// Ends the run for a value of the unit's current record: " *ZARK: <file>,
// record <n>: " and what is wrong with it.
[[noreturn]] void stop_at_record(int unit, const std::string& what) {
  stop_run(" *ZARK: " + unit_path(unit) + ", record " + std::to_string(record_number(unit)) + ": " + what);
}

// Ends the run for a row that names a node outside 1..NN.
[[noreturn]] void node_outside(const Model& m, std::int32_t node, int unit) {
  stop_at_record(unit, "node number " + std::to_string(node) + " is outside 1.." + std::to_string(m.NN));
}

// Reads `count` rows "node, NDIM values" into `a`. A row may be cut short by a
// slash: the entries it does not supply keep their values. Nearly every row
// is one record of plain numbers, which read_plain takes on its own; any
// other row is read by the general list-directed read from the same record.
template <typename T>
void read_rows(Model& m, std::vector<T>& a, std::int32_t count, int unit) {
  const std::size_t ndim = as_size(m.NDIM);  // at most 3
  T values[3];
  for (std::int32_t r = 0; r < count; ++r) {
    std::string_view rec;
    if (!next_record(unit, rec)) unit_error(unit, kErrEof);
    std::int32_t node = 0;
    if (read_plain(rec, {node, std::span<T>(values, ndim)})) {
      if (node < 1 || node > m.NN) node_outside(m, node, unit);
      if (ndim > 0) {
        T* row = row_of(a, node, ndim).data();
        for (std::size_t j = 0; j < ndim; ++j) row[j] = values[j];
      }
      continue;
    }
    ListRead rd(unit, rec);
    node = 0;
    rd.item(node);
    rd.finish();
    if (node < 1 || node > m.NN) node_outside(m, node, unit);
    if (ndim > 0) rd.item(row_of(a, node, ndim));
    rd.finish();
  }
}

// The rows of ICOD and VNOD that are not zero, with their counts first in
// record 1: a code row whose codes sum to a value other than 0, a value row
// with a value unequal to 0 (value rows only when the model has any). The
// counts written are those of the rows written, so that the file always
// reads back. Without directions there are no rows.
void write_node_rows(const Model& m, int unit) {
  const std::size_t ndim = as_size(m.NDIM);
  const bool values = m.NRVAL >= 1;
  const std::int32_t nrcod = engine::count_rows(m.ICOD, ndim);
  const std::int32_t nrval = values ? engine::count_rows(m.VNOD, ndim) : 0;
  list_write(unit, {m.NN, nrcod, nrval, m.NE, m.NDIM, m.NC6, m.NC7});
  engine::write_list_rows(unit, m.ICOD, ndim);
  if (values) engine::write_list_rows(unit, m.VNOD, ndim);
}

}  // namespace

bool romanian(const Model& m) { return m.LANG[0] == 'R' || m.LANG[0] == 'r'; }

void read_comkor(Model& m, int unit) {
  open_unit(unit, kComkor, {Status::Old});
  list_read(unit, {m.NN, m.NRCOD, m.NRVAL, m.NE, m.NDIM, m.NC6, m.NC7});
  if (m.NDIM > 3) stop_at_record(unit, "NDIM = " + std::to_string(m.NDIM) + " is more than 3 directions");
  if (!node_arrays_fit(m) || !make_node_array(m.ICOD, m)) no_node_memory(m, unit);
  read_rows(m, m.ICOD, m.NRCOD, unit);
  if (!make_node_array(m.VNOD, m)) no_node_memory(m, unit);
  read_rows(m, m.VNOD, m.NRVAL, unit);
  list_read(unit, {m.IS1, m.IS2, m.IS3, m.IS4, m.NERR});
  list_read(unit, {std::span<float>(m.PG1), std::span<float>(m.PG2), std::span<float>(m.PG3),
                   std::span<float>(m.RO), std::span<float>(m.PG5), std::span<float>(m.PG6),
                   std::span<std::int32_t>(m.LGR)});
  list_read(unit, {m.LNIT, m.EPS, m.KOD, m.NCASES, m.PRETENS, m.G});
  list_read(unit, {m.IR7});
  list_read(unit, {m.KTIP, m.ICOR, m.IM, m.LNIP, m.RC5, m.RC6, m.IC7});
  read_line_A(unit, m.FMOD);
  read_line_A(unit, m.FLIST);
  read_line_A(unit, m.FINC);
  read_line_A(unit, m.UNITL);
  read_line_A(unit, m.UNIT2);
  read_line_A(unit, m.UNITF);
  read_line_A(unit, m.LANG);
  close_unit(unit);
}

void write_comkor(const Model& m, int unit) {
  OpenOptions options{Status::Old};
  options.sync_on_close = true;
  open_unit(unit, kComkor, options);
  write_node_rows(m, unit);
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

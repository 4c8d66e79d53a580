// The case load file: the case codes and the case load array of one case.
#include <string>

#include "loads/loads.h"
#include "recio/engine/engine.h"
#include "recio/recio.h"

namespace zark {

void write_case_file(const Model& m, const std::vector<float>& P, std::int32_t ICASE, int unit) {
  // The case number, then ".unf": 1.unf .. 99.unf, and 100.unf on for larger cases.
  std::string name = std::to_string(ICASE) + ".unf";
  open_unit(unit, name, {Status::Unknown});
  // The four case codes, then P, list-directed: one write statement, whose
  // millions of values the output engine writes.
  const std::int32_t codes[] = {m.KTIP, m.ICOR, m.IM, m.LNIP};
  engine::write_list(unit, codes, P);
  close_unit(unit);
}

}  // namespace zark

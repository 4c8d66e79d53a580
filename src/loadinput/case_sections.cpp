// The loading file's case sections: codes record, load groups, end record;
// a rejected group and a case left off are reported as they are read.
#include <span>

#include "loadinput/loadinput.h"
#include "loads/loads.h"
#include "recio/recio.h"

namespace zark {
namespace {

// The three lines that report a rejected group: on the console, and first in
// the listing when the language's texts say so.
void report_rejected(const Texts& t, std::int32_t K1, std::int32_t K2) {
  static const Format kNodes("(/, /, A, I<>, ', K2 = ', I<>)");
  static const Format kLine("(A)");
  for (int unit : {kListingUnit, kConsoleOut}) {
    if (unit == kListingUnit && !t.rejected_in_listing) continue;
    write_formatted(unit, kNodes, {t.rejected_nodes, K1, K2}, {NDIG(K1), NDIG(K2)});
    write_formatted(unit, kLine, {t.group_ignored});
    write_formatted(unit, kLine, {t.group_rule});
  }
}

void report_left_off(const Texts& t, std::int32_t ICASE) {
  static const Format kLeftOff("(/, A, I<>, A)");
  for (int unit : {kConsoleOut, kListingUnit}) {
    write_formatted(unit, kLeftOff, {t.left_off_before, ICASE, t.left_off_after}, {NDIG(ICASE)});
  }
}

}  // namespace

bool read_case_section(Model& m, const Texts& t, CaseState& st, std::vector<float>& P,
                       std::int32_t ICASE) {
  const int u = kLoadingUnit;
  clear_loads(P);
  st.PVAL = {0.0f, 0.0f, 0.0f};
  list_read(u, {m.KTIP, m.ICOR, m.IM, m.LNIP});
  m.NERR = 0;
  st.NLNOD = 0;
  const std::size_t ndim = as_size(m.NDIM);
  for (;;) {
    // A record that cannot be read as a group ends the groups; it is consumed.
    if (list_read_or_error(u, {st.K1, st.K2, std::span<float>(st.PVAL.data(), ndim)}) != 0) break;
    if (st.K2 == 0) st.K2 = st.K1;
    if (st.K1 > st.K2 || st.K2 > m.NN || st.K1 <= 0 || st.K2 < 0) {
      ++m.NERR;
      report_rejected(t, st.K1, st.K2);
      continue;
    }
    // Counted with wrap-around: a count past the int32 range is only shown.
    st.NLNOD = static_cast<std::int32_t>(static_cast<std::uint32_t>(st.NLNOD) +
                                         static_cast<std::uint32_t>(st.K2 - st.K1 + 1));
    apply_group(m, P, st.K1, st.K2, st.PVAL);
  }
  if (m.NERR > 0) {
    report_left_off(t, ICASE);
    return true;
  }
  return false;
}

}  // namespace zark

// The case sections of the loading file: codes record, load groups, end record.
#include <span>

#include "loadinput/loadinput.h"
#include "loads/loads.h"
#include "recio/recio.h"

namespace zark {
namespace {

// The three lines that report a rejected group: English on the console only,
// Romanian in the listing and then on the console.
void report_rejected(bool LROM, std::int32_t K1, std::int32_t K2) {
  static const Format kNodes("(/, /, A, I<>, A, I<>)");
  static const Format kLine("(A)");
  const char* t1 = LROM ? "  *** EROARE IN INCARCARI LA NODURILE K1 = "
                        : "  *** LOADING SPECIFICATION ERROR IN NODES K1 =";
  const char* t2 = LROM ? "  ACEST GRUP NU S-A CITIT." : "  THIS GROUP IS IGNORED.";
  const char* t3 = LROM ? "  * TREBUIE CA  0 < K1 <= K2, si K1, K2 <= NR.NODURILOR LIBERE."
                        : "  * IT MUST THAT  0 < K1 <= K2, and K1, K2 <= NO. OF FREE NODES.";
  for (int unit : {kListingUnit, kConsoleOut}) {
    if (unit == kListingUnit && !LROM) continue;
    write_formatted(unit, kNodes, {t1, K1, ", K2 = ", K2}, {NDIG(K1), NDIG(K2)});
    write_formatted(unit, kLine, {t2});
    write_formatted(unit, kLine, {t3});
  }
}

void report_left_off(bool LROM, std::int32_t ICASE) {
  static const Format kLeftOff("(/, A, I<>, A)");
  for (int unit : {kConsoleOut, kListingUnit}) {
    if (LROM) {
      write_formatted(unit, kLeftOff, {"  ** SE ABANDONEAZA CAZUL ", ICASE, " DE INCARCARE"}, {NDIG(ICASE)});
    } else {
      write_formatted(unit, kLeftOff, {"  ** LOADING CASE NO. ", ICASE, " IS LEFT OFF"}, {NDIG(ICASE)});
    }
  }
}

}  // namespace

bool read_case_section(Model& m, bool LROM, CaseState& st, std::vector<float>& P,
                       std::int32_t ICASE) {
  const int u = kLoadingUnit;
  case_start(P);
  st.PVAL = {0.0f, 0.0f, 0.0f};
  list_read(u, {m.KTIP, m.ICOR, m.IM, m.LNIP});
  m.NERR = 0;
  st.NLNOD = 0;
  const std::size_t ndim = static_cast<std::size_t>(m.NDIM > 0 ? m.NDIM : 0);
  for (;;) {
    // A record that cannot be read as a group ends the groups; it is consumed.
    if (list_read_or_error(u, {st.K1, st.K2, std::span<float>(st.PVAL.data(), ndim)}) != 0) break;
    if (st.K2 == 0) st.K2 = st.K1;
    if (st.K1 > st.K2 || st.K2 > m.NN || st.K1 <= 0 || st.K2 < 0) {
      ++m.NERR;
      report_rejected(LROM, st.K1, st.K2);
      continue;
    }
    // Counted with wrap-around: a count past the int32 range is only shown.
    st.NLNOD = static_cast<std::int32_t>(static_cast<std::uint32_t>(st.NLNOD) +
                                         static_cast<std::uint32_t>(st.K2 - st.K1 + 1));
    apply_group(m, P, st.K1, st.K2, st.PVAL);
  }
  if (m.NERR > 0) {
    report_left_off(LROM, ICASE);
    return true;
  }
  return false;
}

}  // namespace zark

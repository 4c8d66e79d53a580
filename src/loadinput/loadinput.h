// loadinput/ reads the loading file and writes the listing: the loading
// file's global section (the analysis codes of the whole run) and its case
// sections (case codes and load groups) are read into the model record and
// the case load array, and their reports, in the run's language, are
// appended to the listing. The loads themselves, and the case load files,
// are loads/ (loads/loads.h).
//
//   global_section.cpp  the global section
//   case_sections.cpp   the case sections, with the messages of rejected groups
//   listing.cpp         the common-codes report and the case reports
//   texts.cpp           the texts of the reports and messages, in both languages
//
// The loading file is read on unit 1 and the listing appended on unit 2, both
// opened by the run driver.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "loadinput/texts.h"
#include "model/model.h"

namespace zark {

inline constexpr int kLoadingUnit = 1;
inline constexpr int kListingUnit = 2;

// ---- reading ------------------------------------------------------------------

// Reads the global section (comment lines "//...", a title line, the record
// NCASES PRETENS G, a label line, the record LNIT EPS KOD, a label line) into
// the model record.
void read_global_section(Model& m);

// What the case sections carry from one group, and one case, to the next.
struct CaseState {
  std::int32_t K1 = 0, K2 = 0;      // nodes of the group read last
  std::array<float, 3> PVAL{};      // its load values, reset at every case
  std::int32_t NLNOD = 0;           // loaded nodes of the case (counted per group)
};

// Reads the codes and load groups of case ICASE into the model record and P.
// Returns true when the case is left off (a group was rejected); the messages
// have been written then, to the console and the listing.
bool read_case_section(Model& m, const Texts& t, CaseState& st, std::vector<float>& P,
                       std::int32_t ICASE);

// ---- the listing ----------------------------------------------------------------

// Appends the common-codes report (cases, pretensioning, iteration limit,
// tolerance test, gravity) to the listing.
void write_common_codes(const Model& m, const Texts& t);

// Appends the report of case ICASE (codes, loaded-node count, the table of
// loaded nodes) to the listing.
void write_case_listing(const Model& m, const Texts& t, std::int32_t ICASE, std::int32_t NLNOD,
                        const std::vector<float>& P);

}  // namespace zark

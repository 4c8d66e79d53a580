// The loading-file reader: the global section with its common-codes report,
// then the case sections with their load groups, case files and case reports,
// as the run driver calls them. Input: one byte that chooses the model (NN
// 0..31 free nodes, NDIM 0..3, the language), then the loading file.
//
// Every run starts with a fresh listing file. Messages about rejected groups
// go to the console; run the target with its standard output sent elsewhere.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "fuzz_support.h"
#include "loadinput/loadinput.h"
#include "loads/loads.h"
#include "model/model.h"
#include "recio/recio.h"

namespace {

constexpr int kCaseUnit = 3;
constexpr std::int32_t kMaxCases = 99;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  zark::fuzz::enter_private_directory("loadfile");
  if (size < 1) return -1;
  zark::fuzz::write_file("load.inc", data + 1, size - 1);
  zark::fuzz::write_file("list.lst", "");

  zark::Model m;
  m.NN = data[0] & 0x1f;
  m.NDIM = (data[0] >> 5) & 3;
  const bool LROM = (data[0] & 0x80) != 0;
  m.G = 9.81f;  // what COMKOR.DAT held; a record ended by a slash keeps it
  m.UNITL = "m";
  m.UNITF = "kN";
  m.LANG = LROM ? "ROMANA" : "ENGLISH";

  try {
    std::vector<float> P;
    zark::allocate_loads(m, P);
    zark::open_unit(zark::kLoadingUnit, "load.inc", {zark::Status::Old});
    zark::open_unit(zark::kListingUnit, "list.lst",
                    {zark::Status::Old, zark::Form::Formatted, zark::Access::Append});
    const zark::Texts texts = zark::choose_texts(LROM);
    zark::read_global_section(m);
    zark::write_common_codes(m, texts);
    zark::CaseState state;
    const std::int32_t ncases = std::min(m.NCASES, kMaxCases);
    for (std::int32_t ICASE = 1; ICASE <= ncases; ++ICASE) {
      if (zark::read_case_section(m, texts, state, P, ICASE)) continue;
      if (m.NERR != 0) {
        std::fprintf(stderr, "case %d taken with NERR = %d\n", ICASE, m.NERR);
        std::abort();
      }
      zark::write_case_file(m, P, ICASE, kCaseUnit);
      zark::write_case_listing(m, texts, ICASE, state.NLNOD, P);
    }
  } catch (const zark::RunError&) {
  }
  zark::finish_units();
  return 0;
}

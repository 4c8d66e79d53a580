// The run driver: the fixed sequence of steps over the one model record.
#include <new>
#include <string>
#include <vector>

#include "loadinput/loadinput.h"
#include "loads/loads.h"
#include "model/model.h"
#include "recio/recio.h"
#include "run/run.h"

namespace zark {
namespace {

// Units of the run: 1 carries work_dir.dat, COMKOR.DAT and then the loading
// file; 2 the listing; 3 nei.unf, x0.unf, the case files and the final
// COMKOR.DAT; 4 the run log.
constexpr int kComkorFirstUnit = 1;
constexpr int kDataUnit = 3;

void run_steps(int argc, char** argv) {
  Model m;
  write_formatted(kConsoleOut, Format("(A, /)"), {"* ZARK started"});
  set_working_directory();
  read_comkor(m, kComkorFirstUnit);
  const bool LROM = romanian(m);
  const Texts texts = choose_texts(LROM);
  choose_loading_file(m, platform::command_line_words(argc, argv));
  write_comkor(m, kComkorFirstUnit);

  RunClock clock{platform::local_time()};
  clock.TSTART = seconds_of_day(clock.start);
  write_banner(kConsoleOut, clock.start);
  open_unit(kLoadingUnit, m.FINC.view(), {Status::Old});
  open_unit(kListingUnit, m.FLIST.view(), {Status::Old, Form::Formatted, Access::Append});
  write_banner(kListingUnit, clock.start);

  read_global_section(m, texts);
  // G compares as a float: minus zero is 0, a NaN is not.
  std::vector<float> GM;
  const bool self_weight = !(m.G == 0.0f);
  if (self_weight) compute_self_weight(m, GM, kDataUnit);
  std::vector<float> P;
  allocate_loads(m, P);

  CaseState state;
  for (std::int32_t ICASE = 1; ICASE <= m.NCASES; ++ICASE) {
    if (read_case_section(m, texts, state, P, ICASE)) continue;  // left off
    complete_and_write(m, P, self_weight ? &GM : nullptr, ICASE, kDataUnit);
    report_case(m, texts, ICASE, state.NLNOD, P);
  }

  write_comkor(m, kDataUnit);
  end_banner(clock, texts, kListingUnit);
  close_unit(kLoadingUnit);
  close_unit(kListingUnit);
  output_file_line(m, texts);
  write_run_log(m);
  write_formatted(kConsoleOut, Format("(/, A)"), {"Press any key"});
  finish_units();
  wait_for_console_key();
}

void report_error(const std::string& report, const std::string& detail) {
  std::string text = report + "\r\n" + detail;
  platform::error_write(text.data(), text.size());
}

}  // namespace

int run_zark(int argc, char** argv) {
  platform::prepare_process();
  try {
    // Asked for the usage or the version: answered before anything is read.
    if (answer_usage_or_version(platform::command_line_words(argc, argv))) return 0;
    run_steps(argc, argv);
    return 0;
  } catch (const RunError& e) {
    // Whatever was written in place stays; an unfinished rewrite is dropped.
    finish_units();
    report_error(e.report(), e.detail());
    return e.status();
  } catch (const std::bad_alloc&) {
    finish_units();
    report_error("zark: severe (41): insufficient virtual memory", "");
    return kErrNoMemory;
  }
}

}  // namespace zark

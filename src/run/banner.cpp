// The banner lines with date and time, the elapsed time, the output-file line
// and the run-log entry.
#include "recio/recio.h"
#include "run/run.h"

namespace zark {

float seconds_of_day(const platform::LocalTime& t) {
  float s = static_cast<float>(t.hour) * 3600.0f;
  s = s + static_cast<float>(t.minute) * 60.0f;
  s = s + static_cast<float>(t.second);
  // Integer division cuts milliseconds to hundredths before scaling, so 13:05:07.456 gives 46800 +
  // 300 + 7 + 0.45 = 47107.45.
  s = s + static_cast<float>(t.millisecond / 10) / 100.0f;
  return s;
}

void write_banner(int unit, const platform::LocalTime& t) {
  const text<20> BANNER(" ** K O R V A T ** ");
  static const Format kBannerLine(
      "(/, A20, 10X, 'Date: ', I2.2, '-', I2.2, '-', I4, 10X, 'Time: ', "
      "I2.2, ':', I2.2, ':', I2.2, '.', I2.2, /)");
  // The banner line's hundredths come from the same millisecond / 10, so they always fit I2.2
  // (0..99).
  write_formatted(unit, kBannerLine,
                  {BANNER, t.day, t.month, t.year, t.hour, t.minute, t.second, t.millisecond / 10});
}

float elapsed_time(float TSTART, const platform::LocalTime& end) {
  float TRUN = seconds_of_day(end);
  TRUN = TRUN - TSTART;
  // Example: started at 86000 (23:53:20), ended at 100 gives -85900 + 86400 = 500 seconds.
  if (TRUN < 0.0f) TRUN = TRUN + 86400.0f;  // the run passed midnight
  return TRUN;
}

void end_banner(const RunClock& clock, const Texts& t, int listing_unit) {
  // One clock reading serves both banners and the elapsed time, so the listing and the console
  // show the same moment.
  platform::LocalTime now = platform::local_time();
  write_banner(listing_unit, now);
  write_banner(kConsoleOut, now);
  const float TRUN = elapsed_time(clock.TSTART, now);
  static const Format kElapsed("(A, F10.2)");
  write_formatted(listing_unit, kElapsed, {t.execution_time, TRUN});
  write_formatted(kConsoleOut, kElapsed, {t.execution_time, TRUN});
}

void output_file_line(const Model& m, const Texts& t) {
  static const Format kOutputFile("(/, A, A)");
  write_formatted(kConsoleOut, kOutputFile, {t.output_file, m.FLIST});
}

void write_run_log(const Model& m) {
  // Status Unknown creates kor32.pst when missing; Append writes the line in place after the
  // existing ones.
  open_unit(4, "kor32.pst", {Status::Unknown, Form::Formatted, Access::Append});
  list_write(4, {m.NERR, "        ZARK"});
  close_unit(4);
}

}  // namespace zark

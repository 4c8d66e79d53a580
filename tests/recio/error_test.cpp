// The fatal reports: the message of every error number, the report line of
// an input/output error and of a stop with a message, and the names the
// console units are reported under.
#include "recio/error.h"

#include <gtest/gtest.h>

#include "recio/test_files.h"
#include "recio/units.h"

namespace zark {
namespace {

using testing_support::run_error;

TEST(ErrorReport, MessagesAndReportLine) {
  struct Case {
    int err;
    const char* message;
  };
  const Case cases[] = {
      {24, "end-of-file during read, unit %d, file %s"},
      {29, "file not found, unit %d, file %s"},
      {30, "open failure, unit %d, file %s"},
      {38, "error during write, unit %d, file %s"},
      {39, "error during read, unit %d, file %s"},
      {41, "insufficient virtual memory"},
      {59, "list-directed I/O syntax error, unit %d, file %s"},
      {62, "syntax error in format, unit %d, file %s"},
      {64, "input conversion error, unit %d, file %s"},
      {66, "output statement overflows record, unit %d, file %s"},
      {67, "input statement requires too much data, unit %d, file %s"},
      {68, "variable format expression value error, unit %d, file %s"},
  };
  for (const Case& c : cases) EXPECT_STREQ(io_message(c.err), c.message) << c.err;

  RunError e = run_error([] { throw_io_error(39, -4, "CONIN$", "  why\r\n"); });
  EXPECT_EQ(e.status(), 39);
  EXPECT_EQ(e.report(), "zark: severe (39): error during read, unit -4, file CONIN$");
  EXPECT_EQ(e.detail(), "  why\r\n");
  // A path holding "%d" or "%s" is shown as it is.
  e = run_error([] { throw_io_error(29, 3, "/m/100%d %s.dat"); });
  EXPECT_EQ(e.report(), "zark: severe (29): file not found, unit 3, file /m/100%d %s.dat");
  e = run_error([] { throw_io_error(41, 1, "/m/COMKOR.DAT"); });
  EXPECT_EQ(e.report(), "zark: severe (41): insufficient virtual memory");
  EXPECT_EQ(e.status(), 41);

  e = run_error([] { stop_run(" *ZARK: Allocation Error: P"); });
  EXPECT_EQ(e.status(), 1);
  EXPECT_EQ(e.report(), " *ZARK: Allocation Error: P");
  EXPECT_EQ(e.detail(), "");

  EXPECT_EQ(unit_path(kConsoleOut), "CONOUT$");
  EXPECT_EQ(unit_path(kConsoleIn), "CONIN$");
}

}  // namespace
}  // namespace zark

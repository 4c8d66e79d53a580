// The banner line for fixed dates and times, and the elapsed time of runs
// within a day and across midnight.

#include <gtest/gtest.h>

#include <string>

#include "recio/recio.h"
#include "recio/test_files.h"
#include "run/run.h"

namespace zark {
namespace {

using testing_support::get_file;

class BannerTest : public testing_support::ScratchDir {};

TEST_F(BannerTest, DateAndTimeFieldsKeepTheirLeadingZeros) {
  struct Case {
    platform::LocalTime t;
    const char* line;
  };
  const Case cases[] = {
      {{2024, 12, 9, 14, 5, 9, 379}, " ** K O R V A T **            Date: 09-12-2024          Time: 14:05:09.37"},
      {{2025, 3, 7, 0, 0, 0, 9}, " ** K O R V A T **            Date: 07-03-2025          Time: 00:00:00.00"},
      {{1999, 10, 31, 23, 59, 59, 999}, " ** K O R V A T **            Date: 31-10-1999          Time: 23:59:59.99"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    open_unit(2, "banner.lst", {Status::Unknown});
    write_banner(2, c.t);
    close_unit(2);
    ASSERT_EQ(std::string(c.line).size(), 73u);
    EXPECT_EQ(get_file("banner.lst"), std::string("\r\n") + c.line + "\r\n\r\n");
  }
}

TEST(ElapsedTime, WithinADayAndAcrossMidnight) {
  struct Case {
    platform::LocalTime start, end;
    float elapsed;
  };
  const Case cases[] = {
      {{2024, 1, 1, 9, 0, 0, 0}, {2024, 1, 1, 9, 0, 3, 250}, 3.25f},
      {{2024, 1, 1, 10, 59, 58, 500}, {2024, 1, 1, 11, 0, 1, 0}, 2.5f},
      // Past midnight the difference of the times of day is a day short.
      {{2024, 1, 1, 23, 59, 59, 500}, {2024, 1, 2, 0, 0, 2, 250}, 2.75f},
      {{2024, 1, 1, 23, 0, 0, 0}, {2024, 1, 2, 1, 30, 0, 0}, 9000.0f},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(elapsed_time(seconds_of_day(c.start), c.end), c.elapsed) << c.elapsed;
  }
}

}  // namespace
}  // namespace zark

// read_plain, the short way for a row "node, three values" on one record,
// against the general list-directed read of the same records: whatever the
// record holds, taking read_plain and falling back to a ListRead on the same
// record must give the same values, the same error report and the same read
// position as the general read alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "recio/error.h"
#include "recio/listdir.h"
#include "recio/test_files.h"
#include "recio/units.h"

namespace zark {
namespace {

using testing_support::put_file;

constexpr int kUnit = 1;

// What one row read leaves: the plain flag, the node and values (bits, so
// that NaNs and -0 compare), the error report, and where the unit stands.
struct Outcome {
  bool plain = false;
  std::vector<std::uint32_t> bits;
  std::string error;
  long long record = 0;
  std::string next;  // the record that the next read starts on
};

template <typename T>
std::uint32_t bits_of(T v) {
  return std::bit_cast<std::uint32_t>(v);
}

class PlainRead : public testing_support::ScratchDir {
 protected:
  // Reads the row from `bytes`: by read_plain first when `plain_first`, as
  // read_comkor does, else by the general read alone.
  template <typename T>
  Outcome read_row(const std::string& bytes, bool plain_first) {
    put_file("in.txt", bytes);
    open_unit(kUnit, "in.txt", {Status::Old});
    Outcome o;
    std::int32_t node = -99;
    T row[3] = {T(-99), T(-99), T(-99)};  // entries the read leaves alone keep these
    try {
      std::string_view rec;
      std::int32_t pnode = 0;
      T pvalues[3];
      if (plain_first && next_record(kUnit, rec) &&
          read_plain(rec, {pnode, std::span<T>(pvalues, 3)})) {
        o.plain = true;
        node = pnode;
        std::copy(pvalues, pvalues + 3, row);
      } else {
        ListRead rd = plain_first ? ListRead(kUnit, rec) : ListRead(kUnit);
        rd.item(node);
        rd.finish();
        rd.item(std::span<T>(row, 3));
        rd.finish();
      }
    } catch (const RunError& e) {
      o.error = std::to_string(e.status()) + " " + e.report() + "\n" + e.detail();
    }
    o.bits = {bits_of(node), bits_of(row[0]), bits_of(row[1]), bits_of(row[2])};
    o.record = record_number(kUnit);
    std::string_view rec;
    o.next = o.error.empty() && next_record(kUnit, rec) ? std::string(rec) : "";
    finish_units();
    return o;
  }
};

TEST_F(PlainRead, SameOutcomeAsTheGeneralRead) {
  struct Case {
    const char* record;
    bool plain;  // read_plain takes it, into an int and three floats
  };
  const Case cases[] = {
      {"1 2 3 4", true},
      {"          12  0.5000000      -1.500000      2.5E+01", true},  // the writer's fields
      {"                         7   1   1   1", true},                // blank runs past eight
      {"1\t2\t 3 \t4", true},
      {"        \t1 2 3 4", true},  // a tab after a run of blanks
      {"1 2 3 4\r", true},          // CR LF
      {"1 2\r3 4", true},           // a CR inside counts as a blank
      {"1 2 3 4 junk, / 2*", true},  // the rest of the record is not read
      {"+1 -0 +2.5e+3 -0.0", true},
      {"1 1.5D0 2.5d-1 1e0004", true},
      {"1 .5 5. -.5", true},
      {"1 NaN -Infinity inf", true},
      {"1 1.00000000000000000001 1e-45 3.4028235e38", true},  // the general float routine
      {"1 16777217 0.000000000000000000001 1e00005", true},
      {"1 123456789 1234567890 12345678901234567890", true},
      {"1 18446744073709551616 1.8446744073709551621e-10 0", true},  // 2^64 and 2^64 + 5
      {"2147483647 0 0 0", true},
      {"1 2 3 4,", false},  // a comma ends the last value
      {"1,2,3,4", false},
      {"1 , 2 ,3 4", false},
      {"1 2 ,, 4", false},  // a null
      {",1 2 3 4", false},
      {"1 2 3/", false},    // cut short: the last entry keeps its value
      {"/", false},
      {"1 2*3 4", false},   // r*c
      {"2*1 5", false},
      {"1 2 3*", false},    // r* nulls
      {"1 2 0*5 4", false},  // error 59
      {"1 2 -1*5 4", false},
      {"1 2 3", false},      // the row goes on to the next record
      {"1", false},
      {"", false},
      {"   \t ", false},
      {"1 2 x 4", false},    // error 64, with its column
      {"1 2 3 4x", false},
      {"1 . 0 0", false},
      {"1 1e 0 0", false},
      {"1 1e+ 0 0", false},
      {"1 - 0 0", false},
      {"1 0x10 0 0", false},
      {"1 3.5e39 0 0", false},  // too large for a float32
      {"1.0 2 3 4", false},     // a real where the node's integer is due
      {"2147483648 0 0 0", false},
      {"12345678901 0 0 0", false},
      {"1 2 3 4\x01", false},
  };
  const std::string after = "\n7 8 9 10\nnext\n";  // where a row that goes on finds its values
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("'") + c.record + "'");
    for (bool floats : {true, false}) {
      SCOPED_TRACE(floats ? "floats" : "integers");
      const std::string bytes = c.record + after;
      const Outcome general = floats ? read_row<float>(bytes, false) : read_row<std::int32_t>(bytes, false);
      const Outcome both = floats ? read_row<float>(bytes, true) : read_row<std::int32_t>(bytes, true);
      if (floats) {
        EXPECT_EQ(both.plain, c.plain);
      }
      EXPECT_EQ(both.bits, general.bits);
      EXPECT_EQ(both.error, general.error);
      EXPECT_EQ(both.record, general.record);
      EXPECT_EQ(both.next, general.next);
    }
  }
}

}  // namespace
}  // namespace zark

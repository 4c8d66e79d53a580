// The fast output paths against the format engine or the C library, value
// for value: the compact G14.7 text of the node listing, the list-directed
// integer field, and the float records of a case load file, which large
// arrays lay out in blocks on two threads.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "recio/float_pool.h"
#include "recio/format.h"
#include "recio/listdir.h"
#include "recio/numfmt.h"
#include "recio/test_files.h"
#include "recio/units.h"

namespace zark {
namespace {

using testing_support::awkward_floats;
using testing_support::get_file;

std::string describe(float x) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "x = %.9g (bits %08x)", static_cast<double>(x), std::bit_cast<std::uint32_t>(x));
  return buf;
}

// The internal write (G14.7) into a text of 24 characters, then COMPACT.
std::string engine_compact(float x) {
  static const Format g14_7("(G14.7)");
  char var[24];
  write_internal(var, sizeof var, g14_7, {x});
  COMPACT(var, sizeof var);
  return std::string(var, sizeof var);
}

// Rounding for itself, and from the rounding that list_float_words kept.
TEST(CompactG14_7, SameTextAsInternalWriteAndCOMPACT) {
  for (float x : awkward_floats(400000, 11)) {
    const std::string want = engine_compact(x);
    Digits7 kept;
    list_float_words(x, kept);
    for (const bool from_kept : {false, true}) {
      char out[24];
      std::memset(out, '#', sizeof out);
      const std::size_t n = from_kept ? compact_G14_7(out, x, kept) : compact_G14_7(out, x);
      const std::string what = describe(x) + (from_kept ? ", from the kept rounding" : "");
      ASSERT_EQ(std::string(out, 16), want.substr(0, 16)) << what;
      ASSERT_EQ(std::string(out + 16, 8), std::string(8, '#')) << what << ": wrote past 16 bytes";
      ASSERT_EQ(n, want.find_last_not_of(' ') + 1) << what;
    }
  }
}

TEST(ListIntField, SameTextAsPrintf) {
  std::mt19937 gen(4);
  std::vector<std::int32_t> values{0, 1, -1, 9, -9, 10, 99999999, -99999999, 100000000, -100000000,
                                   2147483647, -2147483647 - 1};
  for (int i = 0; i < 200000; ++i) {
    const auto bits = static_cast<std::int32_t>(gen());
    values.push_back(bits >> (gen() % 32));  // every count of digits
  }
  for (std::int32_t v : values) {
    char out[kListIntWidth + 1];
    out[kListIntWidth] = '#';
    field_list_int(out, v);
    char want[16];
    std::snprintf(want, sizeof want, "%12d", v);
    ASSERT_EQ(std::string(out, kListIntWidth + 1), std::string(want) + "#") << v;
  }
}

// The list-directed float field as the format engine gives it: G15.7 under
// 1P, zero in E form.
std::string engine_list_float(float x) {
  static const Format g15_7("(1P, G15.7)");
  if ((std::bit_cast<std::uint32_t>(x) & 0x7FFFFFFFu) == 0) return "  0.0000000E+00";
  char var[15];
  write_internal(var, sizeof var, g15_7, {x});
  return std::string(var, sizeof var);
}

class CaseFileRecords : public testing_support::ScratchDir {};

// A list-directed write of the case codes and an array of floats, against
// the records built field by field: 80 columns at most, integers in 12,
// floats in 15. The sizes put the whole records of the array on either side
// of one block, and in 1, 2, 3, 5, 6 and 11 blocks (more than the side buffers
// of the two lanes), full or with a partial last one.
TEST_F(CaseFileRecords, SameBytesAsFieldByFieldAtEveryBlockCount) {
  // Rows of three values: runs of rows that repeat some of their values, as
  // the load groups of a case give them, between rows of values that all
  // differ.
  const std::vector<float> fresh = awkward_floats(450011, 23);
  std::vector<float> pool(fresh.size());
  for (std::size_t k = 0; k < pool.size(); ++k) {
    const bool repeat = k >= 3 && (k / 600) % 2 == 1 && k % 3 != 2;
    pool[k] = repeat ? pool[k - 3] : fresh[k];
  }
  for (std::size_t n : {std::size_t{0}, std::size_t{3}, std::size_t{40962}, std::size_t{40963},
                        std::size_t{40968}, std::size_t{81923}, std::size_t{100001}, std::size_t{122884},
                        std::size_t{180000}, std::size_t{204811},
                        std::size_t{450011}}) {
    for (bool codes : {true, false}) {
      SCOPED_TRACE(std::to_string(n) + (codes ? " values after the codes" : " values alone"));
      const std::span<const float> a(pool.data(), n);
      std::string want;
      std::size_t room = 80;
      if (codes) {
        for (int v : {-1, 1, 0, 20}) {
          char f[13];
          std::snprintf(f, sizeof f, "%12d", v);
          want += f;
        }
        room -= 48;
      }
      for (float x : a) {
        if (room < 15) {
          want += "\r\n";
          room = 80;
        }
        want += engine_list_float(x);
        room -= 15;
      }
      want += "\r\n";

      open_unit(3, "1.unf", {Status::Unknown});
      if (codes) {
        list_write(3, {-1, 1, 0, 20, a});
      } else {
        list_write(3, {a});
      }
      close_unit(3);
      const std::string got = get_file("1.unf");
      ASSERT_EQ(got.size(), want.size());
      const auto at = std::mismatch(got.begin(), got.end(), want.begin()).first - got.begin();
      ASSERT_TRUE(got == want) << "first difference at byte " << at << ": "
                               << got.substr(static_cast<std::size_t>(at) / 77 * 77, 160);
    }
  }
}

// A write that fails while the helper thread lays out blocks ends the run
// with the record layer's report, and the helper stops with it.
TEST_F(CaseFileRecords, AFailedWriteInTheMiddleEndsTheRunCleanly) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full on this system";
  std::vector<float> a(450011, 1.5f);
  for (int round = 0; round < 5; ++round) {
    const RunError e = testing_support::run_error([&] {
      open_unit(3, "/dev/full", {Status::Old});
      list_write(3, {-1, 1, 0, 20, std::span<const float>(a)});
      close_unit(3);
    });
    EXPECT_EQ(e.report(), "zark: severe (38): error during write, unit 3, file /dev/full");
    finish_units();
  }
}

}  // namespace
}  // namespace zark

// The output engine against the plain record layer, value for value: its
// number fields against the field routines and the format engine, its float
// runs, node rows and tables against list_write and formatted writes of the
// same values, over block counts that reach the two threads' ring of side
// buffers, and a write that fails while both threads work.
#include "recio/engine/engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <random>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "recio/engine/fast_digits.h"
#include "recio/engine/packed_fields.h"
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

// The rounding in double arithmetic gives the exact routine's digits
// wherever it does not decline, and declines no everyday load.
TEST(FastDigits, SameDigitsAsTheExactRoundingOrDeclined) {
  std::size_t taken = 0;
  for (float x : awkward_floats(400000, 3)) {
    const std::uint32_t bits = std::bit_cast<std::uint32_t>(x) & 0x7FFFFFFFu;
    for (int n : {7, 8}) {
      std::uint64_t v = 0;
      int e = 0;
      if (!engine::round_in_double(bits, n, v, e)) continue;
      ++taken;
      const Rounded want = round_significant(x, n);
      ASSERT_EQ(v, want.v) << describe(x) << ", " << n << " digits";
      ASSERT_EQ(e, want.exp10) << describe(x) << ", " << n << " digits";
    }
  }
  EXPECT_GT(taken, 200000u);
  for (float x : {9.81f, -420.779f, 1e-5f, 1500.0f, 0.001f, 9999999.0f}) {
    std::uint64_t v;
    int e;
    EXPECT_TRUE(engine::round_in_double(std::bit_cast<std::uint32_t>(x) & 0x7FFFFFFFu, 7, v, e)) << describe(x);
  }
}

TEST(PackedFields, SameTextsAsTheFieldRoutines) {
  for (float x : awkward_floats(400000, 11)) {
    char want[16], got[16];
    field_list_float(want, x);
    engine::store_list_float(got, engine::list_float_words(x));
    ASSERT_EQ(std::string(got, kListFloatWidth), std::string(want, kListFloatWidth)) << describe(x);

    const std::string compact = engine_compact(x);
    char out[24];
    std::memset(out, '#', sizeof out);
    const std::size_t n = engine::compact_G14_7(out, x);
    ASSERT_EQ(std::string(out, 16), compact.substr(0, 16)) << describe(x);
    ASSERT_EQ(std::string(out + 16, 8), std::string(8, '#')) << describe(x) << ": wrote past 16 bytes";
    ASSERT_EQ(n, compact.find_last_not_of(' ') + 1) << describe(x);
  }
  std::mt19937 gen(4);
  std::vector<std::int32_t> ints{0, 1, -1, 9, -9, 10, 99999999, -99999999, 100000000, -100000000,
                                 2147483647, -2147483647 - 1};
  for (int i = 0; i < 200000; ++i) ints.push_back(static_cast<std::int32_t>(gen()) >> (gen() % 32));
  for (std::int32_t v : ints) {
    char want[kListIntWidth + 1], got[kListIntWidth + 1];
    want[kListIntWidth] = got[kListIntWidth] = '#';
    field_list_int(want, v);
    engine::list_int_field(got, v);
    ASSERT_EQ(std::string(got, sizeof got), std::string(want, sizeof want)) << v;
  }
}

class Engine : public testing_support::ScratchDir {
 protected:
  // What `write` leaves in a new file.
  template <typename Write>
  static std::string file_of(const char* name, Write write) {
    std::filesystem::remove(name);
    open_unit(3, name, {Status::Unknown});
    write();
    close_unit(3);
    return get_file(name);
  }
  static void expect_same(const std::string& got, const std::string& want) {
    ASSERT_EQ(got.size(), want.size());
    const auto at = std::mismatch(got.begin(), got.end(), want.begin()).first - got.begin();
    ASSERT_TRUE(got == want) << "first difference at byte " << at << ": "
                             << got.substr(static_cast<std::size_t>(std::max<long>(0, at - 80)), 200);
  }
};

// Rows of three values: runs of rows that repeat some of their values, as the
// load groups of a case give them, between rows of values that all differ.
std::vector<float> load_like(std::size_t n, std::uint32_t seed) {
  const std::vector<float> fresh = awkward_floats(n, seed);
  std::vector<float> pool(n);
  for (std::size_t k = 0; k < n; ++k) {
    const bool repeat = k >= 3 && (k / 600) % 2 == 1 && k % 3 != 2;
    pool[k] = repeat ? pool[k - 3] : fresh[k];
  }
  return pool;
}

// The sizes put the whole records of the run on either side of one block,
// and in 1, 2, 3, 5, 6 and 11 blocks (more than the eight side buffers of
// the two lanes), full or with a partial last one.
TEST_F(Engine, AFloatRunAfterIntegersAsListWriteWritesIt) {
  const std::vector<float> pool = load_like(450011, 23);
  const std::vector<std::int32_t> codes{-1, 1, 0, 20};
  for (std::size_t n : {std::size_t{0}, std::size_t{3}, std::size_t{40962}, std::size_t{40963},
                        std::size_t{40968}, std::size_t{81923}, std::size_t{100001}, std::size_t{122884},
                        std::size_t{180000}, std::size_t{204811}, std::size_t{450011}}) {
    for (std::size_t nints : {std::size_t{4}, std::size_t{0}, std::size_t{7}}) {
      SCOPED_TRACE(std::to_string(n) + " values after " + std::to_string(nints) + " integers");
      const std::span<const float> a(pool.data(), n);
      std::vector<std::int32_t> ints(nints);
      for (std::size_t i = 0; i < nints; ++i) ints[i] = codes[i % 4] * static_cast<std::int32_t>(i + 1);
      std::vector<ListItem> items(ints.begin(), ints.end());
      items.emplace_back(a);
      const std::string want = file_of("plain.unf", [&] { list_write(3, items); });
      expect_same(file_of("1.unf", [&] { engine::write_list(3, ints, a); }), want);
    }
  }
}

// Node rows of 0 to 4 entries, integers and floats, against one list_write
// per row that is not zero; the count is that of the rows written.
TEST_F(Engine, NodeRowsAsListWriteWritesThem) {
  std::mt19937 gen(9);
  const std::vector<float> floats = awkward_floats(3 * 30011, 17);
  for (std::size_t n : {std::size_t{3}, std::size_t{2}, std::size_t{1}, std::size_t{4}, std::size_t{0}}) {
    for (std::size_t rows : {std::size_t{0}, std::size_t{1}, std::size_t{8192}, std::size_t{8193}, std::size_t{30011}}) {
      SCOPED_TRACE(std::to_string(rows) + " rows of " + std::to_string(n));
      std::vector<std::int32_t> codes(rows * n);
      std::vector<float> values(rows * n);
      for (std::size_t k = 0; k < codes.size(); ++k) {
        const std::uint32_t r = gen();
        // Mostly zero rows, small codes and codes that cancel; some large ones.
        codes[k] = r % 3 == 0 ? 0 : r % 5 == 0 ? -static_cast<std::int32_t>(r % 3) : r % 11 == 0 ? static_cast<std::int32_t>(r) : static_cast<std::int32_t>(r % 4);
        values[k] = r % 4 == 0 ? 0.0f : r % 9 == 0 ? -0.0f : floats[k % floats.size()];
      }
      std::string want_codes, want_values;
      std::int32_t count_codes = 0, count_values = 0;
      want_codes = file_of("plain_codes", [&] {
        for (std::size_t i = 0; i < rows && n > 0; ++i) {
          const std::span<const std::int32_t> row(&codes[i * n], n);
          std::uint32_t sum = 0;
          for (std::int32_t c : row) sum += static_cast<std::uint32_t>(c);
          if (sum == 0) continue;
          ++count_codes;
          list_write(3, {static_cast<std::int32_t>(i + 1), row});
        }
      });
      want_values = file_of("plain_values", [&] {
        for (std::size_t i = 0; i < rows && n > 0; ++i) {
          const std::span<const float> row(&values[i * n], n);
          if (std::all_of(row.begin(), row.end(), [](float v) { return v == 0.0f; })) continue;
          ++count_values;
          list_write(3, {static_cast<std::int32_t>(i + 1), row});
        }
      });
      EXPECT_EQ(engine::count_rows(codes, n), count_codes);
      EXPECT_EQ(engine::count_rows(values, n), count_values);
      expect_same(file_of("codes", [&] { engine::write_list_rows(3, codes, n); }), want_codes);
      expect_same(file_of("values", [&] { engine::write_list_rows(3, values, n); }), want_values);
    }
  }
}

// The table against the format engine, line for line, in layouts that the
// direct path covers and in some it leaves to the format engine.
TEST_F(Engine, TableLinesAsTheFormatEngineWritesThem) {
  const std::vector<float> pool = awkward_floats(60000, 5);
  struct Layout {
    engine::TableLayout layout;
    std::int32_t rows;
  };
  const Layout layouts[] = {
      {{4, {8, 24, 41}}, 9},           // the node listing for NN < 10
      {{8, {12, 28, 45}}, 20000},      // ... for NN < 100000
      {{14, {18, 34, 51}}, 8193},      // ... for NN of 11 digits (the widest number)
      {{3, {5, 20, 37}}, 100},         // the closest texts the direct path lays out
      {{6, {30, 50, 70}}, 9000},       // texts farther apart: the format engine
      {{2, {3, 17, 31}}, 150},         // numbers wider than their field: asterisks
  };
  std::size_t next = 0;
  for (const Layout& l : layouts) {
    for (std::size_t n : {std::size_t{3}, std::size_t{2}, std::size_t{1}}) {
      SCOPED_TRACE("number width " + std::to_string(l.layout.number_width) + ", " + std::to_string(l.rows) +
                   " rows of " + std::to_string(n));
      std::vector<float> rows(static_cast<std::size_t>(l.rows) * n);
      float run[3] = {};
      for (std::size_t k = 0; k < static_cast<std::size_t>(l.rows); ++k) {
        for (std::size_t j = 0; j < n; ++j) {
          if ((k / 50) % 2 == 0 || (k + j) % 5 == 0) run[j] = pool[next++ % pool.size()];
          rows[k * n + j] = k % 7 == 3 ? (k % 2 == 0 ? 0.0f : -0.0f) : run[j];
        }
      }
      const std::string want = file_of("plain.lst", [&] {
        const auto& c = l.layout.columns;
        const Format line("(I<>, T<>, A, T<>, A, :, T<>, A)");
        const int computed[] = {l.layout.number_width, c[0], c[1], c[2]};
        for (std::size_t k = 0; k < static_cast<std::size_t>(l.rows); ++k) {
          float sum = 0.0f;
          for (std::size_t j = 0; j < n; ++j) sum += std::fabs(rows[k * n + j]);
          if (sum == 0.0f) continue;
          std::vector<std::string> texts;
          std::vector<FmtItem> items{FmtItem(static_cast<std::int32_t>(k + 1))};
          for (std::size_t j = 0; j < n; ++j) {
            const std::string t = engine_compact(rows[k * n + j]);
            texts.push_back(t.substr(0, t.find_last_not_of(' ') + 1));
          }
          for (const std::string& t : texts) items.emplace_back(t);
          write_formatted(3, line, items, computed);
        }
      });
      expect_same(file_of("table.lst", [&] { engine::write_table(3, rows, n, l.layout); }), want);
    }
  }
}

// A write that fails while the helper thread lays out blocks ends the run
// with the record layer's report, and the helper stops with it.
TEST_F(Engine, AFailedWriteInTheMiddleEndsTheRunCleanly) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full on this system";
  std::vector<float> a(450011, 1.5f);
  const std::int32_t codes[] = {-1, 1, 0, 20};
  for (int round = 0; round < 5; ++round) {
    const RunError e = testing_support::run_error([&] {
      open_unit(3, "/dev/full", {Status::Old});
      if (round % 2 == 0) {
        engine::write_list(3, codes, a);
      } else {
        engine::write_table(3, a, 3, {9, {13, 29, 46}});
      }
      close_unit(3);
    });
    EXPECT_EQ(e.report(), "zark: severe (38): error during write, unit 3, file /dev/full");
    finish_units();
  }
}

// The descriptors the process has open.
std::size_t open_descriptors() {
  std::size_t n = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
  return n;
}

// The files that rewrites replace may be left open, because closing them
// frees them: a large output takes them and closes them on a thread of its
// own, and the end of the run closes those no large output came after.
// Never more than a few are held, however many files are rewritten in
// between.
TEST_F(Engine, OldFilesOfRewritesAreClosedByTheNextLargeOutputOrAtTheEnd) {
  if (!std::filesystem::is_directory("/proc/self/fd")) GTEST_SKIP() << "no /proc/self/fd to count descriptors in";
  const std::string old_text(1 << 20, 'o');
  const std::vector<float> a(450011, 1.5f);
  const std::int32_t codes[] = {-1, 1, 0, 20};
  finish_units();
  const std::size_t before = open_descriptors();
  auto rewrite = [&](int files) {
    for (int i = 1; i <= files; ++i) {
      const std::string name = std::to_string(i) + ".unf";
      testing_support::put_file(name, old_text);
      open_unit(4, name, {Status::Old});
      put_record(4, "new");
      close_unit(4);
      EXPECT_EQ(get_file(name), "new\r\n");
      EXPECT_LE(open_descriptors(), before + 4);
    }
  };
  rewrite(9);
  file_of("large.unf", [&] { engine::write_list(3, codes, a); });
  EXPECT_EQ(take_old_files().count, 0u);
  keep_closing_thread(std::jthread{});  // waits for the thread closing them
  EXPECT_EQ(open_descriptors(), before);
  rewrite(3);
  finish_units();
  EXPECT_EQ(open_descriptors(), before);
}

}  // namespace
}  // namespace zark

// Unformatted sequential records: plain and continued records, values split
// across subrecords, records longer or shorter than the read, skipping, and
// the framing errors (end of file 24, short record 67, bad tail 39).
#include "recio/unformatted.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "recio/error.h"
#include "recio/test_files.h"
#include "recio/units.h"

namespace zark {
namespace {

using testing_support::put_file;
using testing_support::run_error;
using testing_support::UnfBytes;

// The unit every test opens; the error report in the last test names it as unit 3.
constexpr int kUnit = 3;

class UnformattedTest : public testing_support::ScratchDir {
 protected:
  // Writes the framed bytes to data.unf in the scratch directory and connects kUnit to it as an
  // existing unformatted file; FramingErrors calls it once per case, after finish_units.
  void open_bytes(const UnfBytes& b) {
    put_file("data.unf", b.bytes());
    open_unit(kUnit, "data.unf", {Status::Old, Form::Unformatted});
  }
  std::vector<std::int32_t> read_ints(std::size_t n) {
    // Filled with -1 first, so that any slot the read leaves untouched shows up against the
    // expectation; one unf_read call takes exactly one record.
    std::vector<std::int32_t> v(n, -1);
    unf_read(kUnit, {std::span<std::int32_t>(v)});
    return v;
  }
};

using Ints = std::vector<std::int32_t>;

TEST_F(UnformattedTest, RecordsAreReadInOrderAndTheRestOfARecordIsPassedOver) {
  UnfBytes b;
  b.rec_words({1, 2, 3, 4, 5})  // more than read
      .rec_words({6, 7})
      .rec_words({})            // an empty record
      .rec_words({8, 9, 10})
      .rec_words({11});
  open_bytes(b);
  // Three values of a five-value record: 4 and 5 are passed over, so the next read starts at 6.
  EXPECT_EQ(read_ints(3), (Ints{1, 2, 3}));
  EXPECT_EQ(read_ints(2), (Ints{6, 7}));
  unf_read(kUnit, {});           // passes over the empty record
  unf_read(kUnit, {});           // ... and one of any length
  // Zero values still consume a whole record, here the last one holding 11, so the read after it
  // meets end of file, status 24.
  EXPECT_EQ(read_ints(0), Ints{});
  EXPECT_EQ(run_error([&] { unf_read(kUnit, {}); }).status(), 24);
}

TEST_F(UnformattedTest, ItemsOfBothTypesFillFromOneRecord) {
  UnfBytes b;
  b.word(4).real(1.5f).real(-0.25f).word(-7).rec();
  open_bytes(b);
  std::int32_t n[1], k[1];
  float x[2];
  // The spans fill in the order given from one record of 16 bytes: 4 bytes, then 8 bytes, then 4
  // bytes.
  unf_read(kUnit, {std::span<std::int32_t>(n), std::span<float>(x), std::span<std::int32_t>(k)});
  EXPECT_EQ(n[0], 4);
  EXPECT_EQ(x[0], 1.5f);
  EXPECT_EQ(x[1], -0.25f);
  EXPECT_EQ(k[0], -7);
}

TEST_F(UnformattedTest, ContinuedRecordsJoinTheirSubrecords) {
  UnfBytes b;
  // Head negative while another subrecord follows, tail negative when
  // another precedes; a value split over two subrecords.
  b.word(1).word(2).sub(-8, 8);
  // A middle subrecord has both marks negative; with sub(4, -4) on the next line, this first
  // record is 8+4+4 bytes holding 1 to 4.
  b.word(3).sub(-4, -4);
  b.word(4).sub(4, -4);
  // The first value of the second record is split two bytes and two across subrecords framed by
  // -2/2 and 6/-6, and must come out whole as 5.
  b.raw(std::string("\x05\x00", 2)).sub(-2, 2);
  b.raw(std::string("\x00\x00", 2)).word(6).sub(6, -6);
  // A continued record passed over whole, then a plain one.
  b.word(90).sub(-4, 4).word(91).word(92).sub(8, -8);
  b.rec_words({7});
  open_bytes(b);
  EXPECT_EQ(read_ints(4), (Ints{1, 2, 3, 4}));
  EXPECT_EQ(read_ints(2), (Ints{5, 6}));
  // Passes over the record of 90, 91 and 92 as a whole, both of its subrecords.
  unf_read(kUnit, {});
  EXPECT_EQ(read_ints(1), Ints{7});
}

TEST_F(UnformattedTest, ContinuedRecordReadForLessThanItHolds) {
  UnfBytes b;
  b.word(1).word(2).sub(-8, 8).word(3).word(4).sub(8, -8).rec_words({5});
  open_bytes(b);
  // Only 1 is taken; the rest of the first subrecord and all of the second, 3 and 4, are skipped,
  // so the next read gives 5.
  EXPECT_EQ(read_ints(1), Ints{1});
  EXPECT_EQ(read_ints(1), Ints{5});
}

TEST_F(UnformattedTest, RecordsLargerThanTheInputBuffer) {
  // 700000 four-byte values make one record of 2,800,000 bytes; i * 3 stays below 2,100,000, well
  // inside int32.
  std::vector<std::int32_t> big(700000);
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<std::int32_t>(i * 3);
  UnfBytes b;
  for (std::int32_t v : big) b.word(v);
  b.rec();
  // A second long record of 1,600,000 bytes, only passed over before the short record checked
  // last.
  for (int i = 0; i < 400000; ++i) b.word(i);
  b.rec();  // passed over
  b.rec_words({-1, -2});
  open_bytes(b);
  EXPECT_EQ(read_ints(big.size()), big);
  unf_read(kUnit, {});
  EXPECT_EQ(read_ints(2), (Ints{-1, -2}));
}

TEST_F(UnformattedTest, FramingErrors) {
  struct Case {
    const char* what;
    UnfBytes bytes;
    std::size_t read;  // values read from the last record
    int err;
  };
  // read is the count asked of the last record; 0 passes over it, so framing is checked even when
  // no value is taken. Status 24 is end of file, 67 is too little data and 39 is a bad tail.
  const Case cases[] = {
      {"empty file", UnfBytes(), 1, 24},
      {"part of a head", UnfBytes().raw(std::string("\x08\x00", 2)).bare(), 1, 24},
      {"ends inside the data", UnfBytes().word(8).word(1).bare(), 1, 24},
      {"ends inside the data read over", UnfBytes().word(8).word(1).bare(), 0, 24},
      {"ends before the tail", UnfBytes().word(4).word(1).bare(), 1, 24},
      {"ends after a continued subrecord", UnfBytes().word(1).sub(-4, 4), 1, 24},
      {"ends inside the next subrecord", UnfBytes().word(1).sub(-4, 4).word(4).bare(), 1, 24},
      {"fewer bytes than the items", UnfBytes().rec_words({1, 2}), 3, 67},
      {"fewer bytes over two subrecords", UnfBytes().word(1).sub(-4, 4).word(2).sub(4, -4), 3, 67},
      {"tail differs", UnfBytes().word(1).sub(4, 8), 1, 39},
      {"tail differs in a record read over", UnfBytes().word(1).word(2).sub(8, 4), 0, 39},
      {"tail differs in a subrecord", UnfBytes().word(1).sub(-4, 4).word(2).sub(4, 8), 2, 39},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    open_bytes(c.bytes);
    RunError e = run_error([&] { read_ints(c.read); });
    EXPECT_EQ(e.status(), c.err);
    // Disconnects the unit so that the next case's open starts on a fresh file.
    finish_units();
  }
}

TEST_F(UnformattedTest, ErrorReportNamesTheUnitTheFileAndTheRecord) {
  open_bytes(UnfBytes().rec_words({1, 2, 3}).rec_words({4}));
  read_ints(3);
  // Record 1 was read whole; record 2 holds one value and two are asked, so the error is 67 and
  // its detail counts record 2.
  RunError e = run_error([&] { read_ints(2); });
  EXPECT_EQ(e.status(), 67);
  EXPECT_EQ(e.report(),
            "zark: severe (67): input statement requires too much data, unit 3, file " + path_of("data.unf"));
  EXPECT_EQ(e.detail(), "  record 2 of the file\r\n");
}

}  // namespace
}  // namespace zark

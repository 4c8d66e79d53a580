// nei.unf and x0.unf: the element arrays from records 2 and 3 (topology) and
// 2 and 4 (geometry), every other record passed over whole, and the failures
// of short files, short records and damaged framing.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "model/model.h"
#include "recio/error.h"
#include "recio/test_files.h"

namespace zark {
namespace {

using testing_support::put_file;
using testing_support::run_error;
using testing_support::UnfBytes;

using Ints = std::vector<std::int32_t>;
using Reals = std::vector<float>;

// The fixture builds models by hand and writes nei.unf and x0.unf byte by byte, so the readers are
// tested against exact record framing.
class TopologyTest : public testing_support::ScratchDir {
 protected:
  // The model holds NN nodes, NE elements and two directions.
  static Model model(std::int32_t NN, std::int32_t NE) {
    Model m;
    m.NN = NN;
    m.NE = NE;
    m.NDIM = 2;
    return m;
  }
};

TEST_F(TopologyTest, ReadsEndNodesAreasAndLengths) {
  UnfBytes nei;
  // Record 1 is passed over whatever it holds; here it is three words and three odd bytes.
  nei.word(5).word(3).word(2).raw("odd").rec();                          // a header of any content
  // Record 2 is split into subrecords of 4 and 8 bytes and still reads as one record: NI = {1, 2,
  // 3}.
  nei.word(1).sub(-4, 4).word(2).word(3).sub(8, -8);                    // NI in two subrecords
  // With NE = 3, only the first three words of record 3 become NF, and the two 99s are never used.
  nei.rec_words({2, 3, 4, 99, 99});                                      // NF, more than NE values
  nei.rec_words({-1});                                                   // not read
  put_file("nei.unf", nei.bytes());

  UnfBytes x0;
  x0.raw(std::string(37, 'h')).rec();
  // Record 2 holds eight reals, and NE = 3 keeps 0.5, 0.25 and 2.0 as A0.
  for (float a : {0.5f, 0.25f, 2.0f, 9.0f, 9.0f, 9.0f, 9.0f, 9.0f}) x0.real(a);  // A0 and 5 more
  x0.rec();
  x0.raw(std::string(1000, '\0')).rec();                                // passed over
  // Record 4 spans two subrecords of 8 and 4 bytes, giving S0 = {3, 4, 5}.
  x0.real(3.0f).real(4.0f).sub(-8, 8).real(5.0f).sub(4, -4);            // S0, continued
  put_file("x0.unf", x0.bytes());

  const Model m = model(5, 3);
  Elements el;
  read_topology(m, el, 3);
  // GM holds two sevens beforehand; read_geometry leaves it as NN = 5 zeros, so its old size and
  // contents do not matter.
  std::vector<float> GM = {7.0f, 7.0f};
  read_geometry(m, el, GM, 3);
  EXPECT_EQ(Ints(el.NI.begin(), el.NI.end()), (Ints{1, 2, 3}));
  EXPECT_EQ(Ints(el.NF.begin(), el.NF.end()), (Ints{2, 3, 4}));
  EXPECT_EQ(Reals(el.A0.begin(), el.A0.end()), (Reals{0.5f, 0.25f, 2.0f}));
  EXPECT_EQ(Reals(el.S0.begin(), el.S0.end()), (Reals{3.0f, 4.0f, 5.0f}));
  EXPECT_EQ(GM, Reals(5, 0.0f));

  // release_elements empties NI, NF, A0 and S0 but leaves the GM vector passed by the caller.
  release_elements(el);
  EXPECT_TRUE(el.NI.empty() && el.NF.empty() && el.A0.empty() && el.S0.empty());
  EXPECT_EQ(GM.size(), 5u);  // GM outlives the element arrays
}

// With NE at 0 or below, no element values are taken, yet nei.unf still needs three records,
// x0.unf four, and GM is still set to NN zeros.
TEST_F(TopologyTest, NoElementsStillReadsEveryRecord) {
  UnfBytes empty3, empty4;
  for (int i = 0; i < 3; ++i) empty3.rec();
  for (int i = 0; i < 4; ++i) empty4.rec();
  for (std::int32_t NE : {0, -2}) {
    SCOPED_TRACE(NE);
    put_file("nei.unf", empty3.bytes());
    put_file("x0.unf", empty4.bytes());
    Elements el;
    std::vector<float> GM;
    read_topology(model(2, NE), el, 3);
    read_geometry(model(2, NE), el, GM, 3);
    EXPECT_TRUE(el.NI.empty() && el.NF.empty() && el.A0.empty() && el.S0.empty());
    EXPECT_EQ(GM, Reals(2, 0.0f));
    // One record fewer is the end of the file.
    put_file("nei.unf", UnfBytes().rec().rec().bytes());
    put_file("x0.unf", UnfBytes().rec().rec().rec().bytes());
    // Two records in nei.unf or three in x0.unf end the file early, giving status 24; finish_units
    // runs after each failure, before unit 3 is opened again.
    EXPECT_EQ(run_error([&] { read_topology(model(2, NE), el, 3); }).status(), 24);
    finish_units();
    EXPECT_EQ(run_error([&] { read_geometry(model(2, NE), el, GM, 3); }).status(), 24);
    finish_units();
  }
}

TEST_F(TopologyTest, ShortFilesShortRecordsAndBadTailsEndTheRun) {
  // Record 1 is a single word, and each case builds on a copy of it. model(4, 2) asks for two
  // values per element record.
  const UnfBytes head = UnfBytes().rec_words({0});
  struct Case {
    const char* what;
    bool geometry;  // x0.unf, else nei.unf
    UnfBytes bytes;
    int err;
  };
  // Status 24 means the file ends early, 67 means a record holds fewer than NE = 2 values, and 39
  // means a subrecord's tail length differs from its head.
  const Case cases[] = {
      {"nei.unf of two records", false, UnfBytes(head).rec_words({1, 2}), 24},
      {"nei.unf record 3 short", false, UnfBytes(head).rec_words({1, 2}).rec_words({2}), 67},
      {"nei.unf record 2 bad tail", false, UnfBytes(head).word(1).word(2).sub(8, 4).rec_words({2, 3}), 39},
      {"nei.unf record 1 bad tail", false,
       UnfBytes().word(0).sub(4, -8).rec_words({1, 2}).rec_words({2, 3}), 39},
      {"nei.unf ends inside record 3", false, UnfBytes(head).rec_words({1, 2}).word(8).word(2).bare(), 24},
      {"x0.unf of three records", true, UnfBytes(head).rec_words({1, 1}).rec(), 24},
      {"x0.unf record 2 short", true, UnfBytes(head).rec_words({1}).rec().rec_words({1, 1}), 67},
      {"x0.unf record 3 bad tail", true,
       UnfBytes(head).rec_words({1, 1}).word(0).sub(4, 0).rec_words({1, 1}), 39},
      {"x0.unf ends inside record 3", true, UnfBytes(head).rec_words({1, 1}).word(100).word(0).bare(), 24},
      {"x0.unf record 4 short", true, UnfBytes(head).rec_words({1, 1}).rec().rec_words({1}), 67},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const char* name = c.geometry ? "x0.unf" : "nei.unf";
    put_file(name, c.bytes.bytes());
    Elements el;
    std::vector<float> GM;
    RunError e = run_error([&] {
      if (c.geometry) {
        read_geometry(model(4, 2), el, GM, 3);
      } else {
        read_topology(model(4, 2), el, 3);
      }
    });
    EXPECT_EQ(e.status(), c.err);
    // Every report names unit 3 and the full path of the file being read.
    EXPECT_NE(e.report().find("unit 3, file " + path_of(name)), std::string::npos) << e.report();
    finish_units();
  }
}

// Each reader opens its own file, so the not-found report names nei.unf for the topology and
// x0.unf for the geometry.
TEST_F(TopologyTest, MissingFilesAreNotFound) {
  Elements el;
  std::vector<float> GM;
  RunError e = run_error([&] { read_topology(model(4, 2), el, 3); });
  EXPECT_EQ(e.report(), "zark: severe (29): file not found, unit 3, file " + path_of("nei.unf"));
  e = run_error([&] { read_geometry(model(4, 2), el, GM, 3); });
  EXPECT_EQ(e.report(), "zark: severe (29): file not found, unit 3, file " + path_of("x0.unf"));
  EXPECT_EQ(e.status(), 29);
}

}  // namespace
}  // namespace zark

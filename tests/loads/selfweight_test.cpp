// The self-weight lumped into the end nodes, element by element, each with
// the density of its group: the first group whose LGR the element number does
// not pass. LGR need not grow from group to group; an element past every LGR
// ends the run.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "loads/loads.h"
#include "recio/error.h"
#include "recio/test_files.h"

namespace zark {
namespace {

using testing_support::put_file;
using testing_support::run_error;
using testing_support::UnfBytes;

class SelfWeightTest : public testing_support::ScratchDir {
 protected:
  // Elements 1..n, element e from node e to node e + 1, A0 = 1, S0 = 2.
  static Model frame(std::int32_t n) {
    UnfBytes nei, x0;
    nei.rec();
    for (std::int32_t e = 1; e <= n; ++e) nei.word(e);
    nei.rec();
    for (std::int32_t e = 1; e <= n; ++e) nei.word(e + 1);
    nei.rec();
    put_file("nei.unf", nei.bytes());
    x0.rec();
    for (std::int32_t e = 1; e <= n; ++e) x0.real(1.0f);
    x0.rec().rec();
    for (std::int32_t e = 1; e <= n; ++e) x0.real(2.0f);
    x0.rec();
    put_file("x0.unf", x0.bytes());
    Model m;
    m.NN = n + 1;
    m.NE = n;
    m.NDIM = 2;
    m.G = -1.0f;
    m.RO = {1.0f, 10.0f, 100.0f, 1000.0f, 10000.0f};
    return m;
  }
};

TEST_F(SelfWeightTest, EachElementTakesTheFirstGroupItDoesNotPass) {
  Model m = frame(6);
  // Elements 1-2: group 1; 3-4: group 3 (group 2 ends at 1); 5: group 4; 6: group 5.
  m.LGR = {2, 1, 4, 5, 6};
  std::vector<float> GM;
  compute_self_weight(m, GM, 3);
  // An element of density RO lays -RO on each end node (-1 * 0.5 * RO * 1 * 2).
  EXPECT_EQ(GM, (std::vector<float>{-1, -2, -101, -200, -1100, -11000, -10000}));
}

TEST_F(SelfWeightTest, AnElementPastEveryGroupEndsTheRun) {
  Model m = frame(4);
  m.LGR = {1, 3, 2, 0, 0};
  std::vector<float> GM;
  const std::string report = run_error([&] { compute_self_weight(m, GM, 3); }).report();
  EXPECT_NE(report.find("element 4 belongs to no element group (LGR = 1 3 2 0 0)"), std::string::npos)
      << report;
}

}  // namespace
}  // namespace zark

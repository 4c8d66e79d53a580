// Load groups set rows of P: each row of K1..K2 takes the group's loads, rows
// outside keep theirs, and a later group overrides an earlier one where they
// overlap. Groups of every length around the strip that is copied along a
// long group (1024 rows): one node, a strip less one, a strip, a strip and
// one, several strips and a part.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "loads/loads.h"

namespace zark {
namespace {

struct Group {
  std::int32_t K1, K2;
  std::array<float, 3> PVAL;
};

TEST(ApplyGroup, SetsExactlyTheRowsOfEachGroupInTurn) {
  const std::vector<Group> groups = {
      {1, 1, {1.5f, -2.0f, 3.25f}},         {2, 1024, {4.0f, 5.0f, 6.0f}},
      {1025, 2048, {-7.0f, 8.0f, 9.0f}},    {2049, 3073, {10.0f, 0.0f, -0.0f}},
      {500, 3600, {0.1f, 0.2f, 0.3f}},      {3601, 6000, {1e-40f, 3e38f, 7.0f}},
      {5000, 5000, {-1.0f, -1.0f, -1.0f}},  {6001, 6100, {2.0f, 2.0f, 2.0f}},
  };
  constexpr std::int32_t kNodes = 6200;  // the last rows are in no group
  for (std::int32_t ndim = 1; ndim <= 3; ++ndim) {
    Model m;
    m.NN = kNodes;
    m.NDIM = ndim;
    const std::size_t d = static_cast<std::size_t>(ndim);
    std::vector<float> P(static_cast<std::size_t>(kNodes) * d, 42.0f);
    std::vector<float> expected = P;
    for (const Group& g : groups) {
      apply_group(m, P, g.K1, g.K2, g.PVAL);
      for (std::int32_t k = g.K1; k <= g.K2; ++k) {
        for (std::size_t j = 0; j < d; ++j) expected[static_cast<std::size_t>(k - 1) * d + j] = g.PVAL[j];
      }
      ASSERT_EQ(P, expected) << "NDIM " << ndim << ", group " << g.K1 << ".." << g.K2;
    }
  }
}

}  // namespace
}  // namespace zark

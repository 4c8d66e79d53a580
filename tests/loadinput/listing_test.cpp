// The loaded-node listing of the case report against the format engine, line
// for line: each load through the internal write (G14.7) and COMPACT, each
// line through (I<d+3>, T<d+7>, A, T<d+23>, A, :, T<d+40>, A). The listing is
// laid out in blocks of nodes on two threads; the node counts give one block,
// a block and one node, and two, three and five blocks, with every width of
// the node number from 1 to 6 digits, and the loads mix nodes that are skipped
// (all zero, minus zero) with nodes that a NaN, an infinity or a subnormal
// puts in the listing, and values that change from node to node with values
// repeated over runs of nodes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "loadinput/loadinput.h"
#include "recio/float_pool.h"
#include "recio/recio.h"
#include "recio/test_files.h"

namespace zark {
namespace {

using testing_support::get_file;
using testing_support::put_file;

class LoadedNodeListing : public testing_support::ScratchDir {
 protected:
  // The case report of P as write_case_listing appends it to an empty listing.
  static std::string report(const Model& m, const std::vector<float>& P) {
    put_file("fast.lst", "");
    open_unit(kListingUnit, "fast.lst", {Status::Old, Form::Formatted, Access::Append});
    write_case_listing(m, choose_texts(false), 1, 0, P);
    close_unit(kListingUnit);
    return get_file("fast.lst");
  }

  // The node lines as the format engine writes them.
  static std::string engine_lines(const Model& m, const std::vector<float>& P) {
    const int d = NDIG(m.NN);
    const Format line("(I<>, T<>, A, T<>, A, :, T<>, A)");
    const Format g14_7("(G14.7)");
    const auto ndim = static_cast<std::size_t>(m.NDIM);
    put_file("engine.lst", "");
    open_unit(3, "engine.lst", {Status::Old, Form::Formatted, Access::Append});
    for (std::int32_t k = 1; k <= m.NN; ++k) {
      const float* row = &P[static_cast<std::size_t>(k - 1) * ndim];
      float sum = 0.0f;
      for (std::size_t j = 0; j < ndim; ++j) sum += std::fabs(row[j]);
      if (sum == 0.0f) continue;
      char VTXT[3][24];
      std::vector<FmtItem> items{FmtItem(k)};
      for (std::size_t j = 0; j < ndim; ++j) {
        write_internal(VTXT[j], 24, g14_7, {row[j]});
        COMPACT(VTXT[j], 24);
        std::string_view v(VTXT[j], 24);
        items.emplace_back(v.substr(0, v.find_last_not_of(' ') + 1));
      }
      write_formatted(3, line, items, std::vector<int>{d + 3, d + 7, d + 23, d + 40});
    }
    close_unit(3);
    return get_file("engine.lst");
  }
};

TEST_F(LoadedNodeListing, SameLinesAsTheFormatEngine) {
  const std::vector<float> pool = testing_support::awkward_floats(140000, 5);
  const float zero_rows[][3] = {{0.0f, 0.0f, 0.0f}, {-0.0f, 0.0f, -0.0f}};
  std::size_t next = 0;
  for (std::int32_t NDIM : {3, 2, 1}) {
    for (std::int32_t NN : {1, 9, 10, 8192, 8193, 16384, 24577, 40960, 100001}) {
      SCOPED_TRACE("NN = " + std::to_string(NN) + ", NDIM = " + std::to_string(NDIM));
      Model m;
      m.NN = NN;
      m.NDIM = NDIM;
      m.UNITF = "kN";
      const auto ndim = static_cast<std::size_t>(NDIM);
      std::vector<float> P(static_cast<std::size_t>(NN) * ndim);
      // Loads in runs of nodes that share a value in a direction, as load
      // groups give them, or change from node to node; every seventh node
      // unloaded, so that blocks hold different counts of lines.
      float run[3] = {};
      for (std::size_t k = 0; k < static_cast<std::size_t>(NN); ++k) {
        for (std::size_t j = 0; j < ndim; ++j) {
          if ((k / 50) % 2 == 0 || (k + j) % 5 == 0) run[j] = pool[next++ % pool.size()];
          P[k * ndim + j] = k % 7 == 3 ? zero_rows[k % 2][j] : run[j];
        }
      }
      const std::string want = engine_lines(m, P);
      const std::string got = report(m, P);
      const std::string header = NDIM == 3 ? "LOADING IN X, Y, Z DIRECTIONS (kN)\r\n" : "LOADING IN X, Y DIRECTIONS (kN)\r\n";
      const std::size_t at = got.find(header);
      ASSERT_NE(at, std::string::npos);
      const std::string lines = got.substr(at + header.size());
      ASSERT_EQ(lines.size(), want.size());
      const auto diff = std::mismatch(lines.begin(), lines.end(), want.begin()).first - lines.begin();
      ASSERT_TRUE(lines == want) << "first difference at byte " << diff << ":\n"
                                 << lines.substr(static_cast<std::size_t>(std::max<long>(0, diff - 80)), 200);
    }
  }
}

}  // namespace
}  // namespace zark

// The stop of the run when the load array P cannot be had: its " ialoc="
// console record first, then the stop message. The run is limited to 1 GiB of
// address space, so that an array of a little more cannot be created. The
// same stop comes whether the memory figure refuses the array beforehand or
// the system refuses it when it is made.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "loads/loads.h"
#include "memory_limits.h"
#include "recio/test_files.h"

namespace zark {
namespace {

class AllocationTest : public testing_support::ScratchDir {};

TEST_F(AllocationTest, LoadArrayThatCannotBeHadStopsTheRun) {
#ifdef ZARK_ASAN
  GTEST_SKIP() << "the address-space limit does not work under the address sanitizer";
#else
  using testing_support::kGiB;
  for (std::uint64_t available : {kGiB, 1024 * kGiB}) {
    SCOPED_TRACE(available);
    // 100 million nodes in three directions: 1.2 GB of loads.
    EXPECT_EXIT(testing_support::run_in_1GiB(available, [] {
                  Model m;
                  m.NN = 100000000;
                  m.NDIM = 3;
                  std::vector<float> P;
                  allocate_loads(m, P);
                }),
                ::testing::ExitedWithCode(1),
                "^console=  ialoc=          41<CR><LF>;report= \\*ZARK: Allocation Error: P;");
  }
#endif
}

}  // namespace
}  // namespace zark

// The allocators of the model's arrays and the stops of the run when working
// memory cannot be had: the element end nodes NI and NF, A0, S0 and GM, and
// the node arrays ICOD and VNOD together. Each stop runs in a child process
// whose address space is limited (to 1 GiB for the first), so that an array
// of a little more cannot be created, and with a figure of available memory
// given by the test, never the machine's.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "memory_limits.h"
#include "model/model.h"
#include "recio/recio.h"
#include "recio/test_files.h"

#include "sanitizers.h"
#ifndef ZARK_ASAN
#include <sys/resource.h>
#include <sys/time.h>
#endif

namespace zark {
namespace {

using testing_support::put_file;

class AllocationTest : public testing_support::ScratchDir {};

TEST_F(AllocationTest, StopMessagesOfTheArraysThatCannotBeHad) {
#ifdef ZARK_ASAN
  GTEST_SKIP() << "the address-space limit does not work under the address sanitizer";
#else
  // Either the memory figure refuses an array beforehand (1 GiB left) or the
  // system refuses it when it is made (1 TiB left, but the address space
  // ends at 1 GiB): the same stop.
  using testing_support::kGiB;
  put_file("nei.unf", std::string("\0\0\0\0\0\0\0\0", 8) +
                          std::string("\x08\0\0\0\x01\0\0\0\x02\0\0\0\x08\0\0\0", 16) +
                          std::string("\x08\0\0\0\x02\0\0\0\x03\0\0\0\x08\0\0\0", 16));
  for (std::uint64_t available : {kGiB, 1024 * kGiB}) {
    SCOPED_TRACE(available);
    // 300 million elements: NI alone needs 1.2 GB; nei.unf is not opened.
    EXPECT_EXIT(testing_support::run_in_1GiB(available, [] {
                  Model m;
                  m.NN = 4;
                  m.NE = 300000000;
                  m.NDIM = 2;
                  Elements el;
                  read_topology(m, el, 3);
                }),
                ::testing::ExitedWithCode(1), "^console=;report= \\*ZARK: Eroare alocare: NI,NF;");

    // Two elements, 300 million nodes: GM needs 1.2 GB once nei.unf is read.
    EXPECT_EXIT(testing_support::run_in_1GiB(available, [] {
                  Model m;
                  m.NN = 300000000;
                  m.NE = 2;
                  m.NDIM = 2;
                  Elements el;
                  std::vector<float> GM;
                  read_topology(m, el, 3);
                  read_geometry(m, el, GM, 3);
                }),
                ::testing::ExitedWithCode(1), "^console=;report= \\*ZARK: Allocation Error: A0,S0,GM;");
  }
#endif
}

// ICOD and VNOD are held together. A model whose node arrays each fit into
// the memory left, but not both, is refused before either is made: VNOD is
// made on a second core while ICOD is filled, so that its own ask would still
// see the memory that ICOD is taking. The address space of the run is limited
// to one array and a little more, so that a program that made the arrays
// anyway could not take more than that; its peak memory would show it.
TEST_F(AllocationTest, NodeArraysThatFitOnlyOneByOneAreRefusedAtOnce) {
#ifdef ZARK_ASAN
  GTEST_SKIP() << "the address-space limit does not work under the address sanitizer";
#else
  // 2 GiB left; each array takes 1.5 GiB. A program that made ICOD anyway
  // would show a peak of 1536 MiB or more.
  const std::uint64_t available = 2 * testing_support::kGiB;
  const std::uint64_t array = available / 4 * 3;  // bytes of each array
  const std::uint64_t nn = array / 12;            // three directions
  put_file("COMKOR.DAT", std::to_string(nn) + " 0 0 0 3 0 0\r\n");
  EXPECT_EXIT(
      [&] {
        testing_support::give_available_memory(available);
        rlimit lim;
        lim.rlim_cur = lim.rlim_max = array + (std::uint64_t{512} << 20);
        setrlimit(RLIMIT_AS, &lim);
        int status = 0;
        try {
          Model m;
          read_comkor(m, 1);
        } catch (const RunError& e) {
          status = e.status();
        }
        rusage use{};
        getrusage(RUSAGE_SELF, &use);
        std::fprintf(stderr, "peak=%ld MiB\n", use.ru_maxrss / 1024);
        std::_Exit(status);
      }(),
      ::testing::ExitedWithCode(41), "^peak=[0-9]{1,3} MiB");
#endif
}

// Arrays are reserved, given the large-page hint when they are large, and
// then filled: every size comes out whole and filled, also where the vector
// held other values before (a smaller or a larger array).
TEST(Allocate, ArraysOfEverySizeComeOutZero) {
  std::vector<float> P(10, 7.0f);
  FileArray<std::int32_t> NI;
  for (long long count : {5LL, 1LL << 20, (4LL << 20) / 4 + 3, 3LL << 20, 0LL, 12LL}) {
    SCOPED_TRACE(count);
    ASSERT_TRUE(allocate(P, count));
    ASSERT_EQ(P.size(), static_cast<std::size_t>(count));
    EXPECT_EQ(std::count(P.begin(), P.end(), 0.0f), count);
    std::fill(P.begin(), P.end(), 7.0f);  // the next size starts from other values
    ASSERT_TRUE(allocate(NI, count));
    ASSERT_EQ(NI.size(), static_cast<std::size_t>(count));
    std::fill(NI.begin(), NI.end(), 1);  // a file array is only sized: it can be written whole
  }
}

}  // namespace
}  // namespace zark

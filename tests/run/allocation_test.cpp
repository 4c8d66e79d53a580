// The stops of the run when working memory cannot be had: the load array P
// (with its " ialoc=" console record first), the element end nodes NI and NF,
// and A0, S0 and GM, and the node arrays ICOD and VNOD together. Each runs in
// a child process whose address space is limited (to 1 GiB for the first), so
// that an array of a little more cannot be created.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "loads/loads.h"
#include "model/model.h"
#include "recio/recio.h"
#include "recio/test_files.h"

#include "sanitizers.h"
#ifndef ZARK_ASAN
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <unistd.h>
#endif

namespace zark {
namespace {

using testing_support::get_file;
using testing_support::put_file;

class AllocationTest : public testing_support::ScratchDir {};

#ifndef ZARK_ASAN
// Runs `step` with the console going to console.txt and at most 1 GiB of
// address space; writes "console=<what the console got>;report=<the stop>;"
// to the error output, CR and LF shown as <CR> and <LF>, and ends with the
// stop's exit status (0 when nothing stopped).
template <typename Step>
[[noreturn]] void run_limited(Step step) {
  const int fd = ::open("console.txt", O_CREAT | O_WRONLY | O_TRUNC, 0644);
  ::dup2(fd, 1);
  rlimit lim;
  lim.rlim_cur = lim.rlim_max = rlim_t{1} << 30;
  setrlimit(RLIMIT_AS, &lim);
  int status = 0;
  std::string report;
  try {
    step();
  } catch (const RunError& e) {
    status = e.status();
    report = e.report();
  }
  finish_units();
  std::string shown;
  for (char c : get_file("console.txt") + ";report=" + report + ";") {
    shown += c == '\r' ? std::string("<CR>") : c == '\n' ? std::string("<LF>") : std::string(1, c);
  }
  std::fprintf(stderr, "console=%s\n", shown.c_str());
  std::_Exit(status);
}
#endif

TEST_F(AllocationTest, StopMessagesOfTheArraysThatCannotBeHad) {
#ifdef ZARK_ASAN
  GTEST_SKIP() << "the address-space limit does not work under the address sanitizer";
#else
  // 100 million nodes in three directions: 1.2 GB of loads.
  EXPECT_EXIT(run_limited([] {
                Model m;
                m.NN = 100000000;
                m.NDIM = 3;
                std::vector<float> P;
                allocate_loads(m, P);
              }),
              ::testing::ExitedWithCode(1),
              "^console=  ialoc=          41<CR><LF>;report= \\*ZARK: Allocation Error: P;");

  // 300 million elements: NI alone needs 1.2 GB; nei.unf is not opened.
  EXPECT_EXIT(run_limited([] {
                Model m;
                m.NN = 4;
                m.NE = 300000000;
                m.NDIM = 2;
                m.G = -9.81f;
                std::vector<float> GM;
                compute_self_weight(m, GM, 3);
              }),
              ::testing::ExitedWithCode(1), "^console=;report= \\*ZARK: Eroare alocare: NI,NF;");

  // Two elements, 300 million nodes: GM needs 1.2 GB once nei.unf is read.
  put_file("nei.unf", std::string("\0\0\0\0\0\0\0\0", 8) +
                          std::string("\x08\0\0\0\x01\0\0\0\x02\0\0\0\x08\0\0\0", 16) +
                          std::string("\x08\0\0\0\x02\0\0\0\x03\0\0\0\x08\0\0\0", 16));
  EXPECT_EXIT(run_limited([] {
                Model m;
                m.NN = 300000000;
                m.NE = 2;
                m.NDIM = 2;
                m.G = -9.81f;
                m.LGR = {2, 0, 0, 0, 0};
                std::vector<float> GM;
                compute_self_weight(m, GM, 3);
              }),
              ::testing::ExitedWithCode(1), "^console=;report= \\*ZARK: Allocation Error: A0,S0,GM;");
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
  const std::uint64_t array = platform::available_memory() / 4 * 3;  // bytes of each array
  const std::uint64_t nn = array / 12;                                // three directions
  if (nn > 2147483647u || nn < 10000000u) GTEST_SKIP() << "no node count fits this machine's memory";
  put_file("COMKOR.DAT", std::to_string(nn) + " 0 0 0 3 0 0\r\n");
  EXPECT_EXIT(
      [&] {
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

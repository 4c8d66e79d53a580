// The example model examples/truss/ (a plane truss with self-weight and three
// loading cases, the third left off) run as examples/run-example.sh runs it,
// its outputs compared byte for byte with examples/truss/expected/.

#include <gtest/gtest.h>

#include "e2e/fixtures.h"
#include "e2e/harness.h"

namespace zark::e2e {
namespace {

const std::string kExample = std::string(ZARK_EXAMPLES) + "/truss/";

TEST(Example, TrussOutputsMatchTheExpectedFiles) {
  Sandbox sb;
  for (const char* name : {"COMKOR.DAT", "truss.inc", "truss.lst", "nei.unf", "x0.unf"}) {
    sb.write(name, read_host_file(kExample + name));
  }
  RunResult r = sb.run({"truss.inc"}, "");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(mask_clock(r.out), read_host_file(kExample + "expected/console.txt"));
  EXPECT_EQ(mask_clock(sb.read("truss.lst")), read_host_file(kExample + "expected/truss.lst"));
  for (const char* name : {"1.unf", "2.unf", "COMKOR.DAT", "kor32.pst"}) {
    EXPECT_EQ(sb.read(name), read_host_file(kExample + "expected/" + name)) << name;
  }
  EXPECT_EQ(sb.list(), (std::vector<std::string>{"1.unf", "2.unf", "COMKOR.DAT", "kor32.pst", "nei.unf",
                                                 "truss.inc", "truss.lst", "x0.unf"}));
}

}  // namespace
}  // namespace zark::e2e

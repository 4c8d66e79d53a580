// List-directed reading of floats against the C library's strtof, value for
// value, over texts that take the reader's short path (few digits, small
// powers of ten) and texts just outside it: up to 19 and more digits, leading
// and trailing zeros, exponents with D and E and up to five digits, both
// signs, and the fields that the list-directed writer makes.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "recio/float_pool.h"
#include "recio/listdir.h"
#include "recio/numfmt.h"
#include "recio/test_files.h"
#include "recio/units.h"

namespace zark {
namespace {

using testing_support::put_file;

class FloatReading : public testing_support::ScratchDir {};

TEST_F(FloatReading, SameValuesAsStrtof) {
  std::mt19937 gen(99);
  std::vector<std::string> texts;
  auto digits = [&](int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += static_cast<char>('0' + gen() % 10);
    return s;
  };
  for (int i = 0; i < 200000; ++i) {
    std::string t = gen() % 4 == 0 ? "-" : gen() % 8 == 0 ? "+" : "";
    const int before = static_cast<int>(gen() % 12), after = static_cast<int>(gen() % 12);
    t.append(digits(before));
    if (after > 0 || before == 0) {
      t.push_back('.');
      t.append(digits(after + (before == 0 ? 1 : 0)));
    }
    if (gen() % 3 == 0) {
      t.push_back("EeDd"[gen() % 4]);
      if (gen() % 2 == 0) t.push_back(gen() % 2 == 0 ? '-' : '+');
      t.append(std::to_string(gen() % (gen() % 8 == 0 ? 120000 : 14)));
    }
    texts.push_back(t);
  }
  // Long runs of digits and zeros around the 19 that the short path counts,
  // and digits ending in zeros.
  for (const char* t : {"1234567890123456789", "12345678901234567890", "0.00000000000000000000012345",
                        "16777215", "16777216", "16777217", "1677721.7", "1e10", "1e11", "1e-10", "1e-11",
                        "9999999999999999999e-19", "0.1", "-0.0", "0", "3.4028235E+38", "1.4E-45",
                        "6.0000000E+00", "-2.5000000E-05", "1.8500000E+01", "9.000000000000000000E+5",
                        "167772150", "1677721500000e-5"}) {
    texts.push_back(t);
  }
  // The list-directed fields themselves.
  for (float x : testing_support::awkward_floats(50000, 3)) {
    if (x != x || x - x != 0.0f) continue;  // NaNs and infinities read back as text, not digits
    char f[kListFloatWidth];
    field_list_float(f, x);
    texts.emplace_back(f, sizeof f);
  }
  // What strtof makes of each text (D read as E); a value too large for a
  // float32 is refused by the reader and left out here.
  std::vector<std::string> kept;
  std::vector<float> want;
  for (const std::string& t : texts) {
    std::string c = t;
    for (char& ch : c) {
      if (ch == 'D' || ch == 'd') ch = 'e';
    }
    const float x = std::strtof(c.c_str(), nullptr);
    if (x - x != 0.0f) continue;
    kept.push_back(t);
    want.push_back(x);
  }
  std::string file;
  for (const std::string& t : kept) {
    file.append(t);
    file.push_back('\n');
  }
  put_file("in.txt", file);
  open_unit(1, "in.txt", {Status::Old});
  std::vector<float> got(kept.size());
  for (float& v : got) list_read(1, {v});
  close_unit(1);
  for (std::size_t i = 0; i < kept.size(); ++i) {
    ASSERT_EQ(std::bit_cast<std::uint32_t>(got[i]), std::bit_cast<std::uint32_t>(want[i])) << "'" << kept[i] << "'";
  }
}

}  // namespace
}  // namespace zark

// The list-directed reader. Input: one selector byte, then the file. The file
// is read on a unit by a sequence of reads of the shapes that the data files
// use (global records, load groups with their error branch, COMKOR.DAT rows
// taken item by item, whole-line A reads), in an order chosen by the selector,
// until the file ends or a read fails.
//
// Then every value read goes through the writer and back: list_write to a
// file, one list_read of the same items. Integers must come back exactly,
// floats to the seven digits written.
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <vector>

#include "fuzz_support.h"
#include "recio/recio.h"

namespace {

constexpr int kInUnit = 1;
constexpr int kEchoUnit = 8;
constexpr int kShapes = 8;
constexpr int kMaxReads = 200;
constexpr std::size_t kMaxEcho = 256;

struct Values {
  std::vector<std::int32_t> ints;
  std::vector<float> floats;
  void add(std::span<const std::int32_t> a) {
    for (std::int32_t v : a) {
      if (ints.size() < kMaxEcho) ints.push_back(v);
    }
  }
  void add(std::span<const float> a) {
    for (float v : a) {
      if (floats.size() < kMaxEcho) floats.push_back(v);
    }
  }
};

[[noreturn]] void fault(const char* what) {
  std::fprintf(stderr, "%s\n", what);
  std::abort();
}

// One read of shape `s`. A failing read throws and ends the sequence, except
// an input error handed back by a group read, as in the case sections.
void read_shape(int s, Values& seen) {
  std::int32_t i[8] = {};
  float f[35] = {};
  switch (s) {
    case 0:  // NCASES, PRETENS, G
      zark::list_read(kInUnit, {i[0], i[1], f[0]});
      seen.add(std::span<const std::int32_t>(i, 2));
      seen.add(std::span<const float>(f, 1));
      break;
    case 1:  // a load group of a plane or space model, with its error branch
    case 2: {
      const std::size_t ndim = s == 1 ? 2 : 3;
      const int err = zark::list_read_or_error(kInUnit, {i[0], i[1], std::span<float>(f, ndim)});
      if (err != 0 && err != zark::kErrListSyntax && err != zark::kErrConversion) {
        fault("list_read_or_error handed back an error other than 59 or 64");
      }
      if (err == 0) {
        seen.add(std::span<const std::int32_t>(i, 2));
        seen.add(std::span<const float>(f, ndim));
      }
      break;
    }
    case 3: {  // a COMKOR.DAT row: the node number, then the row it names
      zark::ListRead rd(kInUnit);
      rd.item(i[0]);
      rd.finish();
      if (i[0] >= 1 && i[0] <= 2) rd.item(std::span<std::int32_t>(i + 1 + 3 * (i[0] - 1), 3));
      rd.finish();
      seen.add(std::span<const std::int32_t>(i, 7));
      break;
    }
    case 4:  // the counts record
      zark::list_read(kInUnit, {std::span<std::int32_t>(i, 7)});
      seen.add(std::span<const std::int32_t>(i, 7));
      break;
    case 5:  // the group properties: 30 floats, then 5 integers
      zark::list_read(kInUnit, {std::span<float>(f, 30), std::span<std::int32_t>(i, 5)});
      seen.add(std::span<const float>(f, 30));
      seen.add(std::span<const std::int32_t>(i, 5));
      break;
    case 6: {  // a title or label line
      zark::text<80> line;
      zark::read_line_A(kInUnit, line.data(), line.size());
      break;
    }
    default: {  // a file-name line
      zark::text<255> line;
      zark::read_line_A(kInUnit, line.data(), line.size());
      break;
    }
  }
}

bool close_enough(float a, float b) {
  if (std::isnan(a)) return std::isnan(b);
  if (std::isinf(a)) return a == b;
  return std::fabs(a - b) <= 1e-6f * std::fabs(a) + 1e-44f;
}

void echo(const Values& seen) {
  zark::open_unit(kEchoUnit, "echo.out", {zark::Status::Unknown});
  zark::list_write(kEchoUnit, {std::span<const std::int32_t>(seen.ints), std::span<const float>(seen.floats)});
  zark::close_unit(kEchoUnit);
  std::vector<std::int32_t> ints(seen.ints.size());
  std::vector<float> floats(seen.floats.size());
  zark::open_unit(kEchoUnit, "echo.out", {zark::Status::Old});
  zark::list_read(kEchoUnit, {std::span<std::int32_t>(ints), std::span<float>(floats)});
  zark::close_unit(kEchoUnit);
  if (ints != seen.ints) fault("integers do not survive list_write and list_read");
  for (std::size_t k = 0; k < floats.size(); ++k) {
    if (!close_enough(seen.floats[k], floats[k])) {
      std::fprintf(stderr, "float %.9g came back as %.9g\n", static_cast<double>(seen.floats[k]),
                   static_cast<double>(floats[k]));
      fault("a float does not survive list_write and list_read");
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  zark::fuzz::enter_private_directory("listdir");
  if (size < 1) return -1;
  const int start = data[0] % kShapes;
  const int stride = (data[0] / kShapes) % (kShapes - 1) + 1;
  zark::fuzz::write_file("list.in", data + 1, size - 1);

  Values seen;
  try {
    zark::open_unit(kInUnit, "list.in", {zark::Status::Old});
    for (int k = 0; k < kMaxReads; ++k) read_shape((start + k * stride) % kShapes, seen);
  } catch (const zark::RunError&) {
  }
  zark::finish_units();

  if (seen.ints.empty() && seen.floats.empty()) return 0;
  try {
    echo(seen);
  } catch (const zark::RunError& e) {
    std::fprintf(stderr, "%s\n%s", e.report().c_str(), e.detail().c_str());
    fault("the values written cannot be read back");
  }
  zark::finish_units();
  return 0;
}

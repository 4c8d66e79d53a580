// The unformatted sequential reader. Input: one selector byte, then the file.
// The file is read by a sequence of unf_read calls of several item shapes
// (none: a record passed over; one or more arrays, some empty), in an order
// chosen by the selector, until it ends or a read fails.
//
// A plain decoder of the record framing, written here from the format's
// description, says what every read must give: the bytes of the items, or the
// error (24 end of file, 39 tail unlike head, 67 record too short).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <vector>

#include "fuzz_support.h"
#include "recio/recio.h"

namespace {

constexpr int kUnit = 3;
constexpr int kShapes = 8;
constexpr int kMaxReads = 100;

// The expected outcome of the next read of `need` bytes from data[pos..].
struct Expected {
  int error = 0;
  std::vector<std::uint8_t> bytes;  // the first `need` bytes of the record
};

bool get_length(const std::uint8_t* d, std::size_t n, std::size_t& pos, std::int64_t& v) {
  if (n - pos < 4) return false;
  std::int32_t x;
  std::memcpy(&x, d + pos, 4);
  pos += 4;
  v = x;
  return true;
}

Expected decode(const std::uint8_t* d, std::size_t n, std::size_t& pos, std::size_t need) {
  Expected r;
  std::int64_t head;
  if (!get_length(d, n, pos, head)) return {zark::kErrEof, {}};
  for (;;) {
    const std::int64_t len = head < 0 ? -head : head;
    const std::size_t want = need - r.bytes.size();
    const std::size_t avail = n - pos;
    if (static_cast<std::uint64_t>(len) > avail) {
      // The file ends inside the data: the items that it can fill come first.
      return {zark::kErrEof, {}};
    }
    const std::size_t take = std::min<std::size_t>(static_cast<std::size_t>(len), want);
    r.bytes.insert(r.bytes.end(), d + pos, d + pos + take);
    pos += static_cast<std::size_t>(len);
    std::int64_t tail;
    if (!get_length(d, n, pos, tail)) return {zark::kErrEof, {}};
    if ((tail < 0 ? -tail : tail) != len) return {zark::kErrRead, {}};
    if (head >= 0) break;
    if (!get_length(d, n, pos, head)) return {zark::kErrEof, {}};
  }
  if (r.bytes.size() < need) return {zark::kErrTooMuchData, {}};
  return r;
}

struct Shape {
  std::int32_t ints[64];
  float floats[16];
  std::vector<zark::UnfItem> items;
};

void make_shape(int s, Shape& sh) {
  std::span<std::int32_t> I(sh.ints);
  std::span<float> F(sh.floats);
  switch (s) {
    case 0: sh.items = {}; break;
    case 1: sh.items = {I.subspan(0, 1)}; break;
    case 2: sh.items = {I.subspan(0, 3)}; break;
    case 3: sh.items = {F.subspan(0, 2), I.subspan(0, 2)}; break;
    case 4: sh.items = {I.subspan(0, 0)}; break;
    case 5: sh.items = {F.subspan(0, 16)}; break;
    case 6: sh.items = {I.subspan(0, 0), F.subspan(0, 1), I.subspan(1, 0), I.subspan(2, 2)}; break;
    default: sh.items = {I}; break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  zark::fuzz::enter_private_directory("unformatted");
  if (size < 1) return -1;
  const int start = data[0] % kShapes;
  const int stride = (data[0] / kShapes) % (kShapes - 1) + 1;
  const std::uint8_t* file = data + 1;
  const std::size_t n = size - 1;
  zark::fuzz::write_file("data.unf", file, n);

  std::size_t pos = 0;
  try {
    zark::open_unit(kUnit, "data.unf", {zark::Status::Old, zark::Form::Unformatted});
    for (int k = 0; k < kMaxReads; ++k) {
      Shape sh;
      std::memset(sh.ints, 0xA5, sizeof sh.ints);
      std::memset(sh.floats, 0xA5, sizeof sh.floats);
      make_shape((start + k * stride) % kShapes, sh);
      std::size_t need = 0;
      for (const zark::UnfItem& it : sh.items) need += it.bytes;
      const Expected want = decode(file, n, pos, need);
      int got = 0;
      try {
        zark::unf_read(kUnit, sh.items);
      } catch (const zark::RunError& e) {
        got = e.status();
      }
      if (got != want.error) {
        std::fprintf(stderr, "read %d: error %d, expected %d\n", k, got, want.error);
        std::abort();
      }
      if (got != 0) break;
      std::size_t off = 0;
      for (const zark::UnfItem& it : sh.items) {
        if (it.bytes > 0 && std::memcmp(it.p, want.bytes.data() + off, it.bytes) != 0) {
          std::fprintf(stderr, "read %d: the items differ from the record's bytes\n", k);
          std::abort();
        }
        off += it.bytes;
      }
    }
  } catch (const zark::RunError&) {
  }
  zark::finish_units();
  return 0;
}

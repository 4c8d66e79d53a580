// Unformatted sequential records, as the suite's other modules write them:
// each record is a 4-byte little-endian length, the data, and the length
// again; a negative head length means that the record continues in a further
// subrecord. The data of a record is the concatenation of its subrecords.
//
//   record of 3 int32 (12 bytes):  0C 00 00 00 | 12 data bytes | 0C 00 00 00
//
// A read fills its items from the record's first bytes and passes over the
// rest of the record; a record with too few bytes is error 67, the end of the
// file (also inside a record) error 24, a tail that does not match its head
// error 39.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>

namespace zark {

// One item of an unformatted read: a run of 4-byte values.
struct UnfItem {
  void* p;
  std::size_t bytes;

  UnfItem(std::span<std::int32_t> a) : p(a.data()), bytes(a.size() * 4) {}  // NOLINT
  UnfItem(std::span<float> a) : p(a.data()), bytes(a.size() * 4) {}         // NOLINT
};

// Reads the next record of `unit` into the items; with no items it passes
// over one record.
void unf_read(int unit, std::span<const UnfItem> items);
inline void unf_read(int unit, std::initializer_list<UnfItem> items) {
  unf_read(unit, std::span<const UnfItem>(items.begin(), items.size()));
}

}  // namespace zark

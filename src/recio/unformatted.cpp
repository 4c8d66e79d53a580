/*
 * Reads one unformatted sequential record into the caller's items. Each subrecord's head length is
 * read, then as much of its data as the items still take is copied item by item through
 * read_bytes, and the rest is passed over. Its tail is then checked against the head, and a
 * negative head continues the record. The record is counted only after its last subrecord.
 */
#include "recio/unformatted.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "recio/error.h"
#include "recio/units.h"

namespace zark {

static_assert(std::endian::native == std::endian::little,
              "unformatted records are read as little-endian values in place");

namespace {

// Reads one 4-byte length; false when the file ends first.
bool read_length(int unit, std::int64_t& len) {
  std::int32_t v;
  if (read_bytes(unit, &v, 4) != 4) return false;
  len = v;
  return true;
}

}  // namespace

void unf_read(int unit, std::span<const UnfItem> items) {
  std::size_t item = 0, item_off = 0;  // where the next data byte goes
  std::size_t need = 0;
  for (const UnfItem& it : items) need += it.bytes;
  std::size_t got = 0;

  std::int64_t head;
  if (!read_length(unit, head)) unit_error(unit, kErrEof);
  for (;;) {
    bool more = head < 0;
    // The length is widened to 64 bits first, so negating the smallest int32 head cannot overflow.
    std::int64_t len = more ? -head : head;
    // Data of this subrecord: as much as the items still take, the rest passed over.
    std::int64_t left = len;
    while (left > 0 && got < need) {
      // Skips items already full and empty ones; got < need guarantees an unfilled item lies
      // ahead.
      while (items[item].bytes == item_off) {
        ++item;
        item_off = 0;
      }
      std::size_t take = static_cast<std::size_t>(
          std::min<std::int64_t>(left, static_cast<std::int64_t>(items[item].bytes - item_off)));
      if (read_bytes(unit, static_cast<char*>(items[item].p) + item_off, take) != take) {
        unit_error(unit, kErrEof);
      }
      item_off += take;
      got += take;
      left -= static_cast<std::int64_t>(take);
    }
    // A null destination makes read_bytes pass over the rest of the subrecord.
    if (left > 0 && read_bytes(unit, nullptr, static_cast<std::size_t>(left)) != static_cast<std::size_t>(left)) {
      unit_error(unit, kErrEof);
    }
    std::int64_t tail;
    if (!read_length(unit, tail)) unit_error(unit, kErrEof);
    // The tail's sign is not compared; only its size must equal the head's.
    if ((tail < 0 ? -tail : tail) != len) unit_error(unit, kErrRead);
    if (!more) break;
    if (!read_length(unit, head)) unit_error(unit, kErrEof);
  }
  // For example, items of 12 bytes from an 8-byte record leave got at 8.
  if (got < need) unit_error(unit, kErrTooMuchData);
  count_record(unit);
}

}  // namespace zark

// The list-directed bulk writers: a run of floats after some integers (a case
// load file), and the rows "i, row" of a node array (COMKOR.DAT).
#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <type_traits>

#include "recio/engine/engine.h"
#include "recio/engine/lanes.h"
#include "recio/engine/packed_fields.h"
#include "recio/engine/rows.h"
#include "recio/listdir.h"
#include "recio/numfmt.h"
#include "recio/units.h"

namespace zark::engine {
namespace {

constexpr int kRecordWidth = 80;
constexpr std::size_t kFloatsPerRecord = kRecordWidth / kListFloatWidth;      // 5
constexpr std::size_t kFloatRecord = kFloatsPerRecord * kListFloatWidth + 2;  // 77 with CR LF
constexpr std::size_t kBlockRecords = 8192;
static_assert(kBlockRecords * kFloatRecord <= std::size_t{1} << 20);  // a lane's room

// Numeric fields, record by record, straight into the unit's buffer.
struct Records {
  int unit;
  char* line;
  int len = 0;

  explicit Records(int u) : unit(u), line(output_space(u, kRecordWidth + 2)) {}
  // Room for a field of w columns: on this record, or on a new one.
  char* field(int w) {
    if (kRecordWidth - len < w) end(true);
    char* p = line + len;
    len += w;
    return p;
  }
  // Ends the current record; `more` starts the next one.
  void end(bool more) {
    line[len] = '\r';
    line[len + 1] = '\n';
    output_commit(unit, static_cast<std::size_t>(len) + 2);
    len = 0;
    if (more) line = output_space(unit, kRecordWidth + 2);
  }
};

// The fields of the values met last, by a hash of their bits. A load group
// gives every node of its run the same loads, so most values of a case load
// file repeat the value one or two nodes back; copying the field is cheaper
// than making it again. Every entry holds the field of its bits (the first
// ones that of 0.0).
class FloatFieldMemo {
 public:
  FloatFieldMemo() {
    bits_.fill(0);
    words_.fill(list_float_words(0.0f));
  }
  void put(char* out, float x) {
    const auto b = std::bit_cast<std::uint32_t>(x);
    const std::size_t h = (b * 0x9E3779B1u) >> (32 - kLog2Entries);
    if (bits_[h] != b) {
      words_[h] = list_float_words(x);
      bits_[h] = b;
    }
    store_list_float(out, words_[h]);
  }

 private:
  static constexpr int kLog2Entries = 4;
  std::array<std::uint32_t, 1 << kLog2Entries> bits_;
  std::array<ListFloatWords, 1 << kLog2Entries> words_;
};

// `records` whole records of five floats from a, laid out in out.
std::size_t lay_out_float_records(const float* a, std::size_t records, char* out) {
  FloatFieldMemo memo;
  for (std::size_t r = 0; r < records; ++r, a += kFloatsPerRecord, out += kFloatRecord) {
    for (std::size_t j = 0; j < kFloatsPerRecord; ++j) memo.put(out + j * kListFloatWidth, a[j]);
    out[kFloatRecord - 2] = '\r';
    out[kFloatRecord - 1] = '\n';
  }
  return records * kFloatRecord;
}

// The rows of `a` (N entries each) that are not zero, each one record: its
// number and its entries, which fit in 80 columns. In blocks of rows, laid
// out in two lanes.
template <std::size_t N, typename T>
void write_rows(int unit, const T* a, std::size_t rows) {
  constexpr std::size_t kWidth = std::is_same_v<T, float> ? kListFloatWidth : kListIntWidth;
  constexpr std::size_t kRecord = kListIntWidth + N * kWidth + 2;  // with CR LF
  static_assert(kRecord - 2 <= kRecordWidth);
  constexpr std::size_t kBlockRows = 8192;
  static_assert(kBlockRows * kRecord <= std::size_t{1} << 20);
  write_in_lanes(unit, (rows + kBlockRows - 1) / kBlockRows, kBlockRows * kRecord, [&](std::size_t b, char* out) {
    const std::size_t first = b * kBlockRows, end = std::min(rows, first + kBlockRows);
    char* p = out;
    for (std::size_t i = first; i < end; ++i) {
      const T* row = a + i * N;
      if (row_is_zero(row, N)) continue;
      list_int_field(p, static_cast<std::int32_t>(i + 1));
      p += kListIntWidth;
      for (std::size_t j = 0; j < N; ++j, p += kWidth) {
        if constexpr (std::is_same_v<T, float>) {
          store_list_float(p, list_float_words(row[j]));
        } else if (static_cast<std::uint32_t>(row[j]) < 10) {  // most codes: the field is copied
          std::memcpy(p, "           0", kListIntWidth);
          p[kListIntWidth - 1] = static_cast<char>('0' + row[j]);
        } else {
          list_int_field(p, row[j]);
        }
      }
      p[0] = '\r';
      p[1] = '\n';
      p += 2;
    }
    return static_cast<std::size_t>(p - out);
  });
}

template <typename T>
void write_rows_any(int unit, std::span<const T> a, std::size_t n) {
  if (n == 0) return;
  const std::size_t rows = a.size() / n;
  switch (n) {
    case 1: return write_rows<1>(unit, a.data(), rows);
    case 2: return write_rows<2>(unit, a.data(), rows);
    case 3: return write_rows<3>(unit, a.data(), rows);
    default:  // wider rows, which may take more than one record: the plain writer
      for (std::size_t i = 0; i < rows; ++i) {
        const T* row = a.data() + i * n;
        if (!row_is_zero(row, n)) list_write(unit, {static_cast<std::int32_t>(i + 1), std::span<const T>(row, n)});
      }
  }
}

// With N a constant the test of a row unrolls: millions of rows, twice a run.
template <std::size_t N, typename T>
std::int32_t count_rows(const T* a, std::size_t rows) {
  std::int32_t count = 0;
  for (std::size_t i = 0; i < rows; ++i) count += row_is_zero(a + i * N, N) ? 0 : 1;
  return count;
}

template <typename T>
std::int32_t count_rows_any(std::span<const T> a, std::size_t n) {
  if (n == 0) return 0;
  const std::size_t rows = a.size() / n;
  switch (n) {
    case 1: return count_rows<1>(a.data(), rows);
    case 2: return count_rows<2>(a.data(), rows);
    case 3: return count_rows<3>(a.data(), rows);
    default: {
      std::int32_t count = 0;
      for (std::size_t i = 0; i < rows; ++i) count += row_is_zero(a.data() + i * n, n) ? 0 : 1;
      return count;
    }
  }
}

}  // namespace

void write_list(int unit, std::span<const std::int32_t> ints, std::span<const float> floats) {
  Records rec(unit);
  for (std::int32_t v : ints) list_int_field(rec.field(kListIntWidth), v);
  const float* a = floats.data();
  const std::size_t n = floats.size();
  std::size_t k = 0;
  // The floats that share a record with the integers; after them every
  // record holds five floats, and those of a long run go out in blocks.
  for (; k < n && kRecordWidth - rec.len >= kListFloatWidth; ++k) {
    store_list_float(rec.field(kListFloatWidth), list_float_words(a[k]));
  }
  if (n - k > kBlockRecords * kFloatsPerRecord) {
    rec.end(false);
    const std::size_t records = (n - k - 1) / kFloatsPerRecord;  // the last value stays behind
    const float* v = a + k;
    write_in_lanes(unit, (records + kBlockRecords - 1) / kBlockRecords, kBlockRecords * kFloatRecord,
                   [&](std::size_t b, char* out) {
                     const std::size_t done = b * kBlockRecords;
                     return lay_out_float_records(v + done * kFloatsPerRecord,
                                                  std::min(kBlockRecords, records - done), out);
                   });
    k += records * kFloatsPerRecord;
    rec.line = output_space(unit, kRecordWidth + 2);
  }
  for (; k < n; ++k) store_list_float(rec.field(kListFloatWidth), list_float_words(a[k]));
  rec.end(false);
}

std::int32_t count_rows(std::span<const std::int32_t> a, std::size_t n) { return count_rows_any(a, n); }
std::int32_t count_rows(std::span<const float> a, std::size_t n) { return count_rows_any(a, n); }

void write_list_rows(int unit, std::span<const std::int32_t> a, std::size_t n) { write_rows_any(unit, a, n); }
void write_list_rows(int unit, std::span<const float> a, std::size_t n) { write_rows_any(unit, a, n); }

}  // namespace zark::engine

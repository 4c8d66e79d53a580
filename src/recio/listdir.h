// List-directed records: numbers read without a format, wherever they stand on
// the lines, and written in the system's fixed field widths.
//
// Reading: values are separated by blanks (a tab or CR counts as one), one
// comma, or a record end; ",," is a null (the item keeps its value), r*c is r
// copies of c, r* is r nulls, a slash ends the read; the rest of the record
// after the last item is skipped. A read always starts on a new record.
//
//   record "3*0"     into 3 integers          -> 0 0 0
//   record "1,,3"    into a b c               -> a = 1, b unchanged, c = 3
//   record "2 /"     into a b                 -> a = 2, b unchanged
//
// Writing: integers in 12 columns, floats in 15 (G15.7 with the scale factor
// 1), records of at most 80 columns; text items with one blank before them.
// This writer is the reference of the layout: the output engine
// (recio/engine/engine.h) writes millions of values the same way, faster.
//
//   list_write(u, {ListItem(7)})              -> "           7"
//   list_write(u, {ListItem(0), ListItem(" ZARK")}) -> "           0  ZARK"
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>


namespace zark {

// One item of a list-directed read: a run of int32 or float32 variables.
struct ReadItem {
  enum class Kind : std::uint8_t { Int, Float };
  Kind kind;
  void* p;
  std::size_t n;

  ReadItem(std::int32_t& v) : kind(Kind::Int), p(&v), n(1) {}  // NOLINT: items convert implicitly
  ReadItem(float& v) : kind(Kind::Float), p(&v), n(1) {}        // NOLINT
  ReadItem(std::span<std::int32_t> a) : kind(Kind::Int), p(a.data()), n(a.size()) {}  // NOLINT
  ReadItem(std::span<float> a) : kind(Kind::Float), p(a.data()), n(a.size()) {}        // NOLINT
};

// Reads the items from the next records of `unit`. Every failure ends the run
// (end of file 24, syntax 59, conversion 64).
void list_read(int unit, std::span<const ReadItem> items);
inline void list_read(int unit, std::initializer_list<ReadItem> items) {
  list_read(unit, std::span<const ReadItem>(items.begin(), items.size()));
}

// As list_read, but an input error other than the end of the file is handed
// back: returns 0 on success, else the error number (59 or 64). The records
// read so far count as read.
int list_read_or_error(int unit, std::span<const ReadItem> items);
inline int list_read_or_error(int unit, std::initializer_list<ReadItem> items) {
  return list_read_or_error(unit, std::span<const ReadItem>(items.begin(), items.size()));
}

// The short way for the many small reads of a file whose records each hold
// one read's values plainly: fills the items from `record` alone when it holds
// their values as plain numbers separated by blanks, and returns true. The
// values are exactly those that a list-directed read starting on the record
// gives, and what follows them on the record is skipped, as that read does.
// Returns false when the record holds anything else before the last value: a
// comma, a slash, a repeat (r*c), too few values, or a value that does not
// convert. The items may then be partly filled, and the read is to be made by
// a ListRead started on the same record, which gives the general result,
// errors and all:
//
//   std::string_view rec;
//   if (!next_record(unit, rec)) unit_error(unit, kErrEof);
//   if (!read_plain(rec, items)) {
//     ListRead rd(unit, rec);
//     ...
//   }
//
//   "  12   1.5  -2 "  into i, a, b  -> true: 12, 1.5, -2
//   "12 1.5\t-2 junk"  into i, a, b  -> true: the rest of the record is not read
//   "12, 1.5, -2"      into i, a, b  -> false (a comma)
//   "12 1.5"           into i, a, b  -> false (b is on a later record)
//   "12 x -2"          into i, a, b  -> false (error 64 for the general read)
bool read_plain(std::string_view record, std::span<const ReadItem> items);
inline bool read_plain(std::string_view record, std::initializer_list<ReadItem> items) {
  return read_plain(record, std::span<const ReadItem>(items.begin(), items.size()));
}

// One list-directed read statement taken item by item, for reads whose later
// items depend on earlier ones (a row whose place is given by its first value):
//
//   ListRead rd(unit);              // starts on the next record
//   rd.item(i);                     // node number
//   rd.item(row_of(i));             // then the row it names
//   rd.finish();                    // ends the run on an input error
class ListRead {
 public:
  explicit ListRead(int unit);
  // Starts on `record`, the record that next_record returned last for `unit`
  // (one that read_plain declined): the read goes on as if it had fetched it.
  ListRead(int unit, std::string_view record) : unit_(unit), rec_(record) {}
  // Fills the item from the next value; a null or a read already ended by a
  // slash leaves it unchanged. After an error the remaining items are left too.
  void item(const ReadItem& it);
  // 0, or the error number of an input error (59, 64) met so far.
  int error() const { return err_; }
  // Ends the run with the report of the error met, if any.
  void finish();

 private:
  char skip_blanks();
  bool next_value(std::string_view& value, std::size_t& col, bool& null);
  bool start_repeat(std::string_view tok, std::size_t star, std::size_t col);

  int unit_;
  std::string_view rec_;
  std::size_t i_ = 0;
  bool sep_seen_ = true;  // a separating comma was taken since the last value
  bool ended_ = false;    // a slash ended the read
  std::int32_t repeat_left_ = 0;
  std::string_view repeat_value_;
  std::size_t repeat_col_ = 0;
  int err_ = 0;
  int err_col_ = 0;
};

// One item of a list-directed write.
struct ListItem {
  enum class Kind : std::uint8_t { Int, Float, Text, IntArray, FloatArray };
  Kind kind;
  std::int32_t i = 0;
  float f = 0;
  std::string_view s;
  const void* p = nullptr;
  std::size_t n = 0;

  ListItem(std::int32_t v) : kind(Kind::Int), i(v) {}    // NOLINT: items convert implicitly
  ListItem(float v) : kind(Kind::Float), f(v) {}         // NOLINT
  ListItem(const char* v) : kind(Kind::Text), s(v) {}  // NOLINT
  ListItem(const std::string& v) : kind(Kind::Text), s(v) {}  // NOLINT
  ListItem(std::span<const std::int32_t> a) : kind(Kind::IntArray), p(a.data()), n(a.size()) {}  // NOLINT
  ListItem(std::span<const float> a) : kind(Kind::FloatArray), p(a.data()), n(a.size()) {}      // NOLINT
};

// Writes the items as one or more new records to `unit`.
void list_write(int unit, std::span<const ListItem> items);
inline void list_write(int unit, std::initializer_list<ListItem> items) {
  list_write(unit, std::span<const ListItem>(items.begin(), items.size()));
}

}  // namespace zark

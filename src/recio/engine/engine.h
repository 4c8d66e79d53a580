// The output engine: the record layer's bulk writers, for output of millions
// of values. Each writes exactly the bytes that the plain writers of the
// record layer (the list-directed writer, the format engine) write for the
// same values, and is tested against them value for value; it only makes
// them faster:
//
//   write_list(3, {KTIP, ICOR, IM, LNIP}, P)
//       == list_write(3, {KTIP, ICOR, IM, LNIP, std::span<const float>(P)})
//   write_list_rows(3, ICOD, 3)
//       == for every row i that is not zero: list_write(3, {i, ICOD(i, 1..3)})
//   write_table(2, P, 3, {d + 3, {d + 7, d + 23, d + 40}})
//       == for every row k that is not zero, the formatted write of
//          (I<d+3>, T<d+7>, A, T<d+23>, A, :, T<d+40>, A) with k and the
//          texts of P(k, 1..3) under (G14.7), shortened by COMPACT
//
// How it is fast, all behind this header (recio/engine/): the number texts
// come from a rounding in double arithmetic that declines the magnitudes it
// cannot round exactly (fast_digits.h), are laid out as whole 64-bit words
// (packed_fields.h), and the blocks of a large output are laid out on two
// threads while the unit receives them in order, one write after the other,
// as from one thread (lanes.h). The engine starts and joins its helper
// thread within each call and owns its side buffers; a failed write ends the
// run with the record layer's report, as a plain write would, after the
// helper thread has stopped. Without a second thread or the memory for its
// side buffers it does the same work on the calling thread. Each call also
// hands the files that rewrites have replaced to a thread that closes them
// (freeing a large file takes tens of milliseconds), which the unit table
// keeps and waits for at the next such thread or at the end of the run.
//
// Which rows are written: those that are not zero. A row of integers is not
// zero when their sum (32-bit, wrapping) is not 0; a row of floats when one
// of them compares unequal to 0 (a NaN does, -0 does not).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace zark::engine {

// One list-directed write statement of the integers, then the floats, to
// `unit`: integers in 12 columns, floats in 15, records of at most 80
// columns (listdir.h).
void write_list(int unit, std::span<const std::int32_t> ints, std::span<const float> floats);

// The number of rows of `a` (rows of n entries, row by row) that are not zero.
std::int32_t count_rows(std::span<const std::int32_t> a, std::size_t n);
std::int32_t count_rows(std::span<const float> a, std::size_t n);

// For every row of `a` that is not zero, in order, one list-directed write of
// its number (from 1) and its n entries. n = 0 writes nothing.
void write_list_rows(int unit, std::span<const std::int32_t> a, std::size_t n);
void write_list_rows(int unit, std::span<const float> a, std::size_t n);

// Where the fields of a table line stand: the row number right-justified in
// number_width columns, and the text of entry j from column columns[j] on
// (columns counted from 1).
struct TableLayout {
  int number_width;
  std::array<int, 3> columns;
};

// For every row of `rows` (rows of 1 <= n <= 3 floats) that is not zero, in
// order, one formatted line: the row's number (from 1) as I<number_width>,
// then for each entry T<columns[j]> and, as A, the internal write of the
// entry under (G14.7) into a text of 24 characters, shortened by COMPACT and
// without its trailing blanks. A colon stands before the third entry: the
// line ends after its last text. n outside 1..3 writes nothing.
void write_table(int unit, std::span<const float> rows, std::size_t n, const TableLayout& layout);

}  // namespace zark::engine

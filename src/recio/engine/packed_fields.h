// Number fields laid out as whole 64-bit words: the same texts as the record
// layer's field routines (recio/numfmt.h), built from the digits in one word
// and stored with a few word writes instead of character by character.
//
//   list_float_words(9.81f)   -> the 15 columns "   9.810000    "  (field_list_float)
//   list_int_field(out, -42)  -> "         -42"                      (field_list_int)
//   compact_G14_7(out, 0.05f) -> "0.5E-01", 7                        (G14.7, then COMPACT)
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace zark::engine {

// The list-directed float field as two 64-bit words in memory order (first
// column in the lowest byte): columns 1 to 8 in `head`, 8 to 15 in `tail`.
// Writers that keep the fields of recent values keep them as these words: a
// field put together in memory piece by piece stalls the processor when it is
// read back whole right after, words read back at once.
struct ListFloatWords {
  std::uint64_t head, tail;
};
ListFloatWords list_float_words(float x);

// Stores the field of `w` to out[0..15).
inline void store_list_float(char* out, const ListFloatWords& w) {
  std::memcpy(out, &w.head, 8);
  std::memcpy(out + 7, &w.tail, 8);
}

// The list-directed integer field (12 columns) to out[0..12).
void list_int_field(char* out, std::int32_t v);

// The text that the internal write of x with (G14.7) into a text of 24
// characters leaves after COMPACT, without its trailing blanks: written to
// out[0..16), the text followed by blanks, and its length (at most 14)
// returned.
//   95.25452f -> "95.25452", 1500.0f -> "1500.", 0.0f -> "0.", -0.00375f -> "-0.375E-02"
std::size_t compact_G14_7(char* out, float x);

}  // namespace zark::engine

// The model record: the one in-memory copy of the model's common data, as the
// suite's modules pass it to each other in COMKOR.DAT, and the element arrays
// read from the topology and geometry files.
//
// Fields are in file order and keep the names that the whole suite uses.
// Arrays are stored from index 0; the accessors take the 1-based numbers of
// nodes, directions and elements that the files and reports use.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/platform.h"
#include "recio/text.h"

namespace zark {

// A count read from a file, used as a size: a count below 1 holds nothing.
constexpr std::size_t as_size(std::int32_t count) { return count > 0 ? static_cast<std::size_t>(count) : 0; }

struct Model {
  // Counts.
  std::int32_t NN = 0;     // free nodes 1..NN
  std::int32_t NRCOD = 0;  // node-code rows stored in COMKOR.DAT
  std::int32_t NRVAL = 0;  // node-value rows stored in COMKOR.DAT
  std::int32_t NE = 0;     // elements 1..NE
  std::int32_t NDIM = 0;   // directions per node: 2 (X, Y) or 3 (X, Y, Z)
  std::int32_t NC6 = 0, NC7 = 0;

  // Node arrays, NN rows of NDIM entries, row by row.
  std::vector<std::int32_t> ICOD;  // node codes
  std::vector<float> VNOD;         // node values

  // Status.
  std::int32_t IS1 = 0, IS2 = 0, IS3 = 0, IS4 = 0;
  std::int32_t NERR = 0;  // rejected load groups of the case processed last

  // Element-group properties, five groups.
  std::array<float, 5> PG1{}, PG2{}, PG3{};
  std::array<float, 5> RO{};  // mass density of the group
  std::array<float, 5> PG5{}, PG6{};
  std::array<std::int32_t, 5> LGR{};  // last element of the group

  // Global codes.
  std::int32_t LNIT = 0;     // limit number of iterations
  float EPS = 0;             // tolerance for iteration ending
  std::int32_t KOD = 0;      // tolerance test: 0 displacements, else right-hand sides
  std::int32_t NCASES = 0;   // loading cases
  std::int32_t PRETENS = 0;  // pretensioning analysis, 0 = no
  float G = 0;               // gravity acceleration along the last direction, 0 = no self-weight
  std::int32_t IR7 = 0;

  // Case codes of the case processed last.
  std::int32_t KTIP = 0;  // printing code
  std::int32_t ICOR = 0;  // correct-geometry code
  std::int32_t IM = 0;    // self-weight code: non-zero adds the self-weight
  std::int32_t LNIP = 0;  // limit number of iterations in the plastic domain
  float RC5 = 0, RC6 = 0;
  std::int32_t IC7 = 0;

  // Names.
  text<255> FMOD;   // model file
  text<255> FLIST;  // listing file
  text<255> FINC;   // loading file
  text<20> UNITL;   // length unit
  text<20> UNIT2;
  text<20> UNITF;   // force unit
  text<20> LANG;    // "R..." or "r...": Romanian texts

  // Entries of a node array: NN rows of NDIM (none when either is below 1).
  std::size_t node_entries() const { return as_size(NN) * as_size(NDIM); }

  std::int32_t& icod(std::int32_t node, std::int32_t dir) {
    return ICOD[static_cast<std::size_t>(node - 1) * static_cast<std::size_t>(NDIM) +
                static_cast<std::size_t>(dir - 1)];
  }
  float& vnod(std::int32_t node, std::int32_t dir) {
    return VNOD[static_cast<std::size_t>(node - 1) * static_cast<std::size_t>(NDIM) +
                static_cast<std::size_t>(dir - 1)];
  }
};

// True when the model's language is Romanian: LANG begins with "R" or "r".
bool romanian(const Model& m);

// ---- COMKOR.DAT ---------------------------------------------------------------

// Reads COMKOR.DAT from the current directory into `m`, on `unit`. Refuses a
// row whose node number lies outside 1..NN and an NDIM above 3 (a stop naming
// the file, the record and the value).
void read_comkor(Model& m, int unit);

// Replaces COMKOR.DAT by the model record, on `unit`: rows in ascending node
// order, only the rows that are not zero, with the counts of the rows written.
void write_comkor(const Model& m, int unit);

// ---- topology and geometry ---------------------------------------------------

// An allocator whose vectors are sized without their elements being set:
// for arrays that a file fills whole. Their memory is then taken only as the
// file's data arrives, so an element count of thousands of millions against
// a file of a few bytes costs nothing before the read fails.
template <typename T>
struct Unset : std::allocator<T> {
  template <typename U>
  struct rebind {
    using other = Unset<U>;
  };
  Unset() = default;
  template <typename U>
  Unset(const Unset<U>&) noexcept {}  // NOLINT: rebinding converts
  template <typename U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;
  }
  template <typename U, typename... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
};
template <typename T>
using FileArray = std::vector<T, Unset<T>>;

// The element arrays, alive only while the self-weight is computed.
struct Elements {
  FileArray<std::int32_t> NI, NF;  // end nodes
  FileArray<float> A0, S0;         // cross-section area, length
};

// Reads NI and NF from nei.unf (records 2 and 3) on `unit`.
void read_topology(const Model& m, Elements& el, int unit);
// Creates GM (NN zeros) and reads A0 and S0 from x0.unf (records 2 and 4) on `unit`.
void read_geometry(const Model& m, Elements& el, std::vector<float>& GM, int unit);
// Releases NI, NF, A0, S0.
void release_elements(Elements& el);

// Whether `bytes` more can still be had and used. Linux grants more memory
// than it holds, so large amounts are checked against what is left; small
// ones (16 MiB or less) need not ask.
inline bool memory_left_for(unsigned long long bytes) {
  return bytes <= (16ULL << 20) || bytes <= platform::available_memory();
}

// Sizes an array of `count` entries, all zero (a FileArray: not set, the
// file fills it). Returns false when the memory cannot be had or the count
// does not fit. Memory that the system would grant but could not back (an NN
// of two thousand million) counts as memory that cannot be had: writing into
// it would get the process killed instead of reported.
template <typename T, typename Alloc>
bool allocate(std::vector<T, Alloc>& v, std::size_t count) {
  if (count > v.max_size()) return false;
  const unsigned long long bytes = static_cast<unsigned long long>(count) * sizeof(T);
  if (!memory_left_for(bytes)) return false;
  try {
    // Reserved first and then filled: the hint about large pages must come
    // before the first write.
    v.clear();
    v.reserve(count);
    if (bytes >= (4ULL << 20)) platform::advise_large_pages(v.data(), static_cast<std::size_t>(bytes));
    if constexpr (std::is_same_v<Alloc, Unset<T>>) {
      v.resize(count);
    } else {
      v.assign(count, T{});
    }
  } catch (...) {
    return false;
  }
  return true;
}

}  // namespace zark

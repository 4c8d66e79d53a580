// loads/ computes the loads and writes the case load files: the self-weight
// of the elements lumped into their end nodes (GM), the case load array P
// that the load groups of a case fill, and the case load file written from
// it. Reading the loading file and writing the listing are loadinput/
// (loadinput/loadinput.h).
//
//   selfweight.cpp  GM, from the element files
//   case_loads.cpp  P: made, cleared, filled by groups, the self-weight added
//   case_file.cpp   the case load file "<case>.unf"
//
// P holds NN rows of NDIM loads, node by node (the directions of one node
// together), exactly the order of the case load file.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "model/model.h"

namespace zark {

// Reads nei.unf and x0.unf on `unit` and fills GM (NN entries): for every
// element in ascending order, w = G * 0.5 * RO(group) * A0 * S0 in float32, added
// to its first end node and then to its second. An end node above NN is a
// restrained node: its share goes to the support, not to GM. An end node below
// 1, or an element with no group (above every LGR entry), stops the run.
void compute_self_weight(const Model& m, std::vector<float>& GM, int unit);

// Creates P (max(NN,0) x max(NDIM,0) zeros); stops the run when it cannot.
void allocate_loads(const Model& m, std::vector<float>& P);

// Sets every entry of P to 0: the start of a case.
void clear_loads(std::vector<float>& P);

// P(k, j) = PVAL(j) for k = K1..K2, j = 1..NDIM; 1 <= K1 <= K2 <= NN.
void apply_group(const Model& m, std::vector<float>& P, std::int32_t K1, std::int32_t K2,
                 const std::array<float, 3>& PVAL);

// Adds GM to the last direction of every node when the case asks for the
// self-weight (IM not 0).
void add_self_weight(const Model& m, const std::vector<float>& GM, std::vector<float>& P);

// Writes the case load file "<ICASE>.unf" on `unit`: KTIP, ICOR, IM, LNIP and
// all of P, list-directed.
void write_case_file(const Model& m, const std::vector<float>& P, std::int32_t ICASE, int unit);

}  // namespace zark

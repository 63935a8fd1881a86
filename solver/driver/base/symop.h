// Symmetry operations x -> R x + t of any dimension n (3, or 3 plus the
// number of q-vectors in superspace), lists of them, and their derived
// properties.
#pragma once
#include <cstddef>
#include <vector>

namespace qx {

struct SymOp {
  std::vector<float> t;  // translation, fractions of the cell, length n
  std::vector<int> r;    // rotation, n x n, stored column by column
  int n() const { return static_cast<int>(t.size()); }
  int& at(int i, int j) { return r[static_cast<size_t>(j) * t.size() + i]; }  // 0-based row i, column j
  int at(int i, int j) const { return r[static_cast<size_t>(j) * t.size() + i]; }
};

using SymOpList = std::vector<SymOp>;

struct SymOpProps {
  int rank = 0;      // rank of R - I
  int det = 0;       // +1 or -1
  int order = 0;     // order of R
  int ordert = 0;    // order of the intrinsic translation
  int sense = 0;     // screw sense +1 or -1, 0 when undefined
  int trace = 0;
  int axiscode = 0;
  std::vector<int> axis;  // length n
  std::vector<float> w;   // intrinsic translation, length n
};

}  // namespace qx

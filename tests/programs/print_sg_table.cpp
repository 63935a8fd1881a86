// Test-only program: builds every row of the settings table from its Hall
// symbol and prints, for tests/oracles/sg_table_oracle.py, the centering
// vectors, every operation with its properties and symbols, and whether the
// group is centrosymmetric and one of an enantiomorphic pair. Tab-separated
// records:
//   row  <row> <number> <flag> <hm> <hall>
//   center <c1> <c2> <c3>
//   op   <R by rows> <t> <rank det order ordert sense trace axiscode>
//        <axis> <w> <symbol style 1> <symbol style 2> <triplet>
//   flags <centro> <enantiomorphic>
#include <cstdio>
#include <string>

#include "driver/base/messages.h"
#include "symmetry/hall_symbol.h"
#include "symmetry/sg_table.h"
#include "symmetry/symmetry_tools.h"
#include "symmetry/symop_props.h"

namespace {

bool isinversion(const qx::SymOp& op) {
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      if (op.at(i, j) != (i == j ? -1 : 0)) return false;
  return true;
}

// One of an enantiomorphic pair: only proper rotations, and the group with
// every translation inverted is not the same group at another origin.
bool isenantiomorphic(const qx::SymOpList& ops, const qx::RMatrix& center) {
  for (const auto& op : ops)
    if (qx::ideterminant(qx::IMatrix(3, 3, op.r)) < 0) return false;
  for (const auto& op : ops) {
    qx::RVector minust = op.t;
    for (float& x : minust) x = -x;
    bool found = false;
    for (const auto& other : ops)
      found = found || qx::symopsjustshifted(op.r, minust, other.r, other.t, center);
    if (!found) return true;
  }
  return false;
}

void printrow(int i) {
  const qx::SpaceGroupSetting& row = qx::sglist[i];
  std::string hall(row.hallsymbol);
  int ncenter = 0, nops = 0;
  qx::RMatrix center;
  qx::SymOpList ops;
  qx::sgfromhall(hall, ncenter, center, nops, ops);
  std::printf("row\t%d\t%d\t%s\t%.*s\t%.*s\n", i + 1, row.number, row.flag.empty() ? "-" : std::string(row.flag).c_str(),
              static_cast<int>(row.hmsymbol.size()), row.hmsymbol.data(),
              static_cast<int>(row.hallsymbol.size()), row.hallsymbol.data());
  for (int k = 0; k < ncenter; ++k)
    std::printf("center\t%.6f %.6f %.6f\n", center(0, k), center(1, k), center(2, k));
  bool centro = false;
  for (const auto& op : ops) {
    qx::SymOpProps p;
    qx::fillsymprops(op, p, 3);
    std::printf("op\t%d %d %d %d %d %d %d %d %d\t%.6f %.6f %.6f\t%d %d %d %d %d %d %d\t%d %d %d\t%.6f %.6f %.6f\t%s\t%s\t%s\n",
                op.at(0, 0), op.at(0, 1), op.at(0, 2), op.at(1, 0), op.at(1, 1), op.at(1, 2), op.at(2, 0),
                op.at(2, 1), op.at(2, 2), op.t[0], op.t[1], op.t[2], p.rank, p.det, p.order, p.ordert,
                p.sense, p.trace, p.axiscode, p.axis[0], p.axis[1], p.axis[2], p.w[0], p.w[1], p.w[2],
                qx::symopsymbol(op, p, 3, 1).c_str(), qx::symopsymbol(op, p, 3, 2).c_str(),
                qx::symopinttab(op, "xyz").c_str());
    centro = centro || isinversion(op);
  }
  std::printf("flags\t%d\t%d\n", centro ? 1 : 0, isenantiomorphic(ops, center) ? 1 : 0);
}

}  // namespace

int main() {
  try {
    for (int i = 0; i < qx::nsglist; ++i) printrow(i);
  } catch (const qx::StopProgram&) {
    return 1;
  }
  return 0;
}

// Groups for the SHELX output tests: the job's group from a Hall symbol or
// from typed operations and centering vectors, completed into blocks the
// way the run set-up leaves smop (operation i with centering k at
// k * nsymprim + i, translations in [0, 1)).
#pragma once
#include <string>
#include <vector>

#include "driver/operation_triplets.h"
#include "driver/state/qx_module.h"
#include "symmetry/hall_symbol.h"
#include "symmetry/matrices.h"

namespace densfix {

inline void completeblocks(const qx::SymOpList& ops, int nops) {
  auto& q = qx::qx_module;
  q.nsymprim = nops;
  q.nsym = nops * q.ncenter;
  q.smop.clear();
  for (int k = 0; k < q.ncenter; ++k)
    for (int i = 0; i < nops; ++i) {
      qx::SymOp op = ops[static_cast<size_t>(i)];
      for (int j = 0; j < 3; ++j) op.t[j] += q.center(j, k);
      op.t = qx::from0to1vec(op.t);
      q.smop.push_back(op);
    }
}

inline void setgrouphall(const std::string& hall) {
  auto& q = qx::qx_module;
  std::string symbol = hall;
  int nops = 0;
  qx::SymOpList ops;
  qx::sgfromhall(symbol, q.ncenter, q.center, nops, ops);
  completeblocks(ops, nops);
}

inline void setgroupops(const std::vector<std::string>& typed, const std::vector<std::string>& centers) {
  auto& q = qx::qx_module;
  qx::SymOpList ops(typed.size());
  int flag = 0;
  for (size_t i = 0; i < typed.size(); ++i) qx::onesym(typed[i], ops[i], static_cast<int>(i + 1), flag);
  q.ncenter = static_cast<int>(centers.size()) + 1;
  q.center = qx::RMatrix(3, q.ncenter, 0.0f);
  for (size_t k = 0; k < centers.size(); ++k) qx::onecen(centers[k], q.center, static_cast<int>(k + 1), flag);
  completeblocks(ops, static_cast<int>(typed.size()));
}

}  // namespace densfix

// Every row of the settings table as gemmi builds it, disguised by
// tests/oracles/fingerprint_invariance_gemmi.py (operations shuffled,
// lattice and centering translations added, origin moved by a random
// shift): brought to its privileged origin and fingerprinted, it must give
// the row's code and be found in the table at the row's look-up. The groups
// follow one another as in one job, so after the first the kept tolerance
// of from0to1vec is 0.001.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "driver/state/qx_module.h"
#include "driver/state/run_state.h"
#include "oracle.h"
#include "symmetry/privileged_origin.h"
#include "symmetry/sg_fingerprint.h"
#include "symmetry/sg_table.h"

namespace {

struct Disguised {
  int row = 0;  // 1-based, as the script writes it
  int trial = 0;
  std::vector<qx::RVector> centers;
  qx::SymOpList ops;
};

std::vector<Disguised> readgroups(const std::string& text) {
  std::vector<Disguised> groups;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string kind;
    words >> kind;
    if (kind == "group") {
      groups.emplace_back();
      words >> groups.back().row >> groups.back().trial;
    } else if (kind == "center" && !groups.empty()) {
      qx::RVector c(3);
      words >> c[0] >> c[1] >> c[2];
      groups.back().centers.push_back(c);
    } else if (kind == "op" && !groups.empty()) {
      qx::SymOp op;
      op.t.assign(3, 0.0f);
      op.r.assign(9, 0);
      for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) words >> op.at(i, j);
      words >> op.t[0] >> op.t[1] >> op.t[2];
      groups.back().ops.push_back(op);
    }
  }
  return groups;
}

}  // namespace

TEST(FingerprintInvariance, DisguisedGemmiGroupsGiveTheirRowsCode) {
  const std::vector<Disguised> groups = readgroups(qxtest::runoracle("fingerprint_invariance_gemmi.py"));
  ASSERT_FALSE(groups.empty());
  ASSERT_EQ(groups.size() % qx::nsglist, 0u);  // every row, as many trials each
  qx::resetrunstate();
  for (const Disguised& g : groups) {
    const int row = g.row - 1;
    const std::string where = std::string(qx::sglist[row].hmsymbol) + " trial " + std::to_string(g.trial);
    qx::RMatrix centers(3, static_cast<int>(g.centers.size()));
    for (int j = 0; j < centers.cols; ++j)
      for (int i = 0; i < 3; ++i) centers(i, j) = g.centers[j][i];
    qx::SymOpList ops = g.ops;
    qx::RVector origin;
    qx::privilegedorigin(ops, centers, origin);
    std::string text;
    qx::sgfp(ops, centers, origin, text);
    // P213 and I213 included: their stored codes are what a derived group
    // gives.
    const std::string code = text.substr(0, text.find(' '));
    EXPECT_EQ(code, qx::sgfingerprint[row]) << where;
    EXPECT_EQ(qx::sglistbyfp(code), qx::sglistbyfp(qx::sgfingerprint[row])) << where;
  }
}

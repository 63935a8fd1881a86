// The random model density of a run: random atoms of the composition placed
// without the job's symmetry, their density on the grid of the run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>

#include "../data/test_atomic_model_fixture.h"
#include "../data/test_working_set_fixture.h"
#include "data/grids.h"
#include "driver/state/qx_composition.h"
#include "engine/start_map.h"

namespace {

using qx::qx_composition;
using qx::qx_module;

TEST(RandomModel, AtomsOfTheCompositionWithoutSymmetryMakeTheModelDensity) {
  wstest::setupjob({7.0f, 8.0f, 9.0f, 90.0f, 90.0f, 90.0f}, wstest::p212121, {14, 16, 18});
  qx_composition.compos = {{6, 5}, {8, 2}};
  qx_composition.elnr = 2;
  auto& m = qx_module;
  m.randstructureseed = 17;
  m.bisohm = 1.0f;
  fullworkinglist({6, 7, 8}, [](const std::vector<int>&) { return 1.0f; });
  m.modelrhotype = "random";
  qx::generaterandommodel();

  // seven atoms, not groups of four images of the operations
  EXPECT_EQ(qx_composition.totatoms, 7);
  EXPECT_EQ(qx_composition.strsymmetry, 0);
  EXPECT_EQ(m.nvoxmodel, m.nvox);
  ASSERT_EQ(m.modelrho.size(), static_cast<size_t>(m.nvoxtot));

  // The density is high at the atoms: at the voxel nearest each atom it
  // stands well above the mean of the cell.
  const auto& rho = m.modelrho;
  const double mean = std::accumulate(rho.begin(), rho.end(), 0.0) / static_cast<double>(rho.size());
  double var = 0.0;
  for (const float r : rho) var += (r - mean) * (r - mean);
  const double sigma = std::sqrt(var / static_cast<double>(rho.size()));
  auto at = [&](const qx::ModelAtom& a) {
    int x[3];
    for (size_t i = 0; i < 3; ++i) x[i] = static_cast<int>(std::lround(a.x[i] * static_cast<float>(m.nvox[i])));
    return rho[static_cast<size_t>(qx::arraylocation(x))];
  };
  for (const auto& a : qx_composition.atoms) EXPECT_GT(at(a), mean + 2.0 * sigma) << a.elnumber;
  const auto top = *std::max_element(rho.begin(), rho.end());
  EXPECT_GT(top, mean + 4.0 * sigma);
}

}  // namespace

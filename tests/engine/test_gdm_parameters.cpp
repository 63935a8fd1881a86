// Coefficients of the iteration schemes and the flags for the work densities.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "driver/state/run_state.h"
#include "engine/gdm_parameters.h"

namespace {

using Words = std::array<float, 8>;

TEST(GdmParameters, SchemesAndTheirWorkDensities) {
  struct Case {
    const char* line;
    int fdeltaf;
    Words expected;
  } cases[] = {
      // plain flipping needs no density of the cycle before
      {"cf", 0, {1, 0, 1, 0, 0, 0, 0, 0}},
      // F + deltaF restores in the first branch
      {"cf", 1, {1, 0, 1, 1, 0, 0, 0, 0}},
      // averaged alternating reflections: g1 + g2 = 1/2 mixes in the old density
      {"aar", 0, {0.5f, 0, 1, 1, 0, 0, 1, 1}},
      {"dm", 0, {1, -1, 1, 0, 0, -1, 1, 1}},
      {"workcode 0.5 100 1.4", 0, {1, -1, 1, 0, 0, -1, 1, 1}},
      {"lde", 0, {1, 0, 0, 0, 0, 0, 0, 0}},
      // typed in the order g1, g4, g3, g2, g5, g6
      {"general 0.5 0.25 1 0.5 -1 0.75", 0, {0.5f, 0.5f, 1, 0.25f, -1, 0.75f, 1, 1}},
      {"general 1 0 1 0 0 0", 0, {1, 0, 1, 0, 0, 0, 0, 0}},
      {"general 1,0, 1,0 ,0,0.5", 0, {1, 0, 1, 0, 0, 0.5f, 0, 0}},
  };
  for (const Case& c : cases) {
    qx::resetrunstate();
    qx::qx_module.fdeltaf = c.fdeltaf;
    qx::setgdmpar(c.line);
    EXPECT_EQ(qx::qx_module.gdmpar, c.expected) << c.line;
  }
}

TEST(GdmParameters, OtherWordsKeepTheCoefficientsAndRecomputeTheFlags) {
  qx::resetrunstate();
  qx::qx_module.gdmpar = {0.5f, 0, 1, 1, 0, 0, 0, 0};  // flags out of date
  for (const char* line : {"fourier", "symmetry", "general 1 2 3", "general 1 2 3 4 5 x", ""}) {
    qx::setgdmpar(line);
    EXPECT_EQ(qx::qx_module.gdmpar, (Words{0.5f, 0, 1, 1, 0, 0, 1, 1})) << line;
  }
}

}  // namespace

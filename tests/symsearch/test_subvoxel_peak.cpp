// Sub-voxel location of map maxima: sampled Gaussian peaks anywhere in the
// cell and across its edges, peaks centred on a voxel, the failures (flat
// box, a maximum out of reach), and the spline against a cubic it must
// reproduce.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "data/grids.h"
#include "driver/state/run_state.h"
#include "symsearch/subvoxel_peak.h"
#include "symsearch_fixture.h"

using namespace qx;

namespace {

// rho := a periodic Gaussian of width sigma (voxels) and height 1 at c.
void gaussian(const RVector& c, float sigma) {
  auto& m = qx_module;
  IVector v(3);
  for (int64_t off = 0; off < m.nvoxtot; ++off) {
    coordinates(static_cast<int>(off), v);
    double r2 = 0.0;
    for (int i = 0; i < 3; ++i) {
      double d = v[i] - c[i];
      d -= m.nvox[i] * std::round(d / m.nvox[i]);  // nearest periodic image
      r2 += d * d;
    }
    m.rho[off] = static_cast<float>(std::exp(-r2 / (2.0 * sigma * sigma)));
  }
}

class SubvoxelPeak : public ::testing::Test {
 protected:
  void SetUp() override {
    resetrunstate();
    setgrid({32, 24, 40});
    setuprhoandfft();
  }
};

}  // namespace

TEST_F(SubvoxelPeak, GaussianPeaksAreLocatedToAFractionOfAVoxel) {
  struct Case {
    RVector centre;
    IVector grid;   // the voxel of the maximum
    RVector found;  // where the peak lies seen from that voxel
  };
  const Case cases[] = {
      {{10.3f, 5.7f, 20.45f}, {10, 6, 20}, {10.3f, 5.7f, 20.45f}},
      // Across the edges: the box takes voxels of the opposite side.
      {{0.2f, 23.6f, 39.8f}, {0, 0, 0}, {0.2f, -0.4f, -0.2f}},
      {{31.4f, 0.45f, 0.0f}, {31, 0, 0}, {31.4f, 0.45f, 0.0f}},
  };
  for (const auto& c : cases) {
    gaussian(c.centre, 1.6f);
    RVector fpos;
    float height = 0.0f;
    getpeak(c.grid, fpos, height);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(fpos[i], c.found[i], 0.02f) << "component " << i;
    EXPECT_NEAR(height, 1.0f, 0.01f);
  }
}

TEST_F(SubvoxelPeak, PeakOnAVoxelStaysThere) {
  gaussian({12.0f, 7.0f, 3.0f}, 1.3f);
  RVector fpos;
  float height = 0.0f;
  getpeak({12, 7, 3}, fpos, height);
  EXPECT_EQ(fpos, (RVector{12.0f, 7.0f, 3.0f}));
  EXPECT_FLOAT_EQ(height, 1.0f);
}

TEST_F(SubvoxelPeak, FailuresGiveTheFailureValue) {
  struct Case {
    const char* what;
    RVector centre;  // of the Gaussian; none for a flat map
    IVector start;
  };
  const Case cases[] = {
      {"flat box", {}, {5, 5, 5}},
      {"maximum farther than a voxel", {10.0f, 10.0f, 10.0f}, {12, 10, 10}},
  };
  for (const auto& c : cases) {
    if (c.centre.empty())
      std::fill(qx_module.rho.begin(), qx_module.rho.end(), 0.7f);
    else
      gaussian(c.centre, 1.6f);
    RVector fpos;
    float height = 0.0f;
    getpeak(c.start, fpos, height);
    EXPECT_EQ(fpos, RVector(3, nopeak)) << c.what;
    EXPECT_EQ(height, nopeak) << c.what;
  }
}

TEST_F(SubvoxelPeak, MaximumAlmostAVoxelAwayIsReachedInCutSteps) {
  // The first Newton step from voxel 10 towards a broad maximum at 10.9 is
  // longer than half a voxel and is cut; the search still gets there.
  gaussian({10.9f, 6.0f, 20.0f}, 3.0f);
  RVector x{10.0f, 6.0f, 20.0f};
  EXPECT_TRUE(cprefine(x));
  EXPECT_NEAR(x[0], 10.9f, 0.02f);
  EXPECT_NEAR(x[1], 6.0f, 1e-4f);
}

TEST(Spline, BoxStartAndCubicInterpolation) {
  // The box's middle voxel is x rounded, a half rounded up.
  EXPECT_EQ(boxstart({10.0f, 10.49f, 10.5f}), (IVector{7, 7, 8}));
  EXPECT_EQ(boxstart({-0.4f, -0.5f, -3.7f}), (IVector{-3, -3, -7}));

  // A natural spline through points of a straight line is the line, and
  // its derivatives are the slope and zero, also between the knots.
  std::vector<double> xa{3, 4, 5, 6, 7, 8, 9}, ya(7), y2(7);
  for (int k = 0; k < 7; ++k) ya[k] = 2.0 - 0.5 * xa[k];
  spline(xa, ya, 7, y2);
  for (double x : {3.0, 5.25, 6.0, 8.9}) {
    double r[3];
    splint(xa, ya, y2, 7, x, r);
    EXPECT_NEAR(r[0], 2.0 - 0.5 * x, 1e-12);
    EXPECT_NEAR(r[1], -0.5, 1e-12);
    EXPECT_NEAR(r[2], 0.0, 1e-12);
  }
  // Through a parabola the spline is exact at the knots, with continuous
  // first derivative across a knot.
  for (int k = 0; k < 7; ++k) ya[k] = (xa[k] - 6.0) * (xa[k] - 6.0);
  spline(xa, ya, 7, y2);
  double left[3], right[3];
  splint(xa, ya, y2, 7, 5.999999, left);
  splint(xa, ya, y2, 7, 6.000001, right);
  EXPECT_NEAR(left[0], 0.0, 1e-5);
  EXPECT_NEAR(left[1], right[1], 1e-4);
}

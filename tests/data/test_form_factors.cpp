#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "../oracle_spawn.h"
#include "data/form_factors.h"

// The table agrees with gemmi's copy of the same International Tables
// coefficients for every element; the tenth column is 0.
TEST(FormFactors, TableAgreesWithGemmiIt92) {
  const auto path = std::filesystem::temp_directory_path() / ("qx_it92_" + std::to_string(::getpid()));
  const int status = runoracle("form_factors_gemmi.py", {path.string()});
  if (status == 77) GTEST_SKIP() << "gemmi not available";
  ASSERT_EQ(status, 0);
  std::ifstream in(path);
  int rows = 0;
  int z = 0;
  while (in >> z) {
    ASSERT_GE(z, 1);
    ASSERT_LE(z, 98);
    const auto& row = qx::ff[static_cast<size_t>(z - 1)];
    for (int k = 0; k < 9; ++k) {
      double v = 0.0;
      ASSERT_TRUE(in >> v);
      EXPECT_NEAR(row[static_cast<size_t>(k)], v, 1e-3) << "element " << z << " column " << k + 1;
    }
    EXPECT_EQ(row[9], 0.0f);
    ++rows;
  }
  std::filesystem::remove(path);
  EXPECT_EQ(rows, 98);
}

// At s = 0 the form factor is the number of electrons; it falls with s,
// here by the Gaussians of carbon worked by hand at s = 0.5.
TEST(FormFactors, FormFactorAtZeroAndAtHalf) {
  EXPECT_NEAR(qx::formf(1, 0.0f), 1.000f, 0.0005f);
  EXPECT_NEAR(qx::formf(6, 0.0f), 5.999f, 0.0005f);
  EXPECT_NEAR(qx::formf(26, 0.0f), 26.0f, 0.01f);
  EXPECT_NEAR(qx::formf(98, 0.0f), 98.0f, 0.05f);
  // carbon, whose tabulated f(0.5) is 1.69
  const double c = 2.31 * std::exp(-20.8439 * 0.25) + 1.02 * std::exp(-10.2075 * 0.25) +
                   1.5886 * std::exp(-0.5687 * 0.25) + 0.865 * std::exp(-51.6512 * 0.25) + 0.2156;
  EXPECT_NEAR(qx::formf(6, 0.5f), c, 1e-4);
  EXPECT_NEAR(c, 1.69, 0.01);
}

#include <gtest/gtest.h>

#include <cmath>

#include "app/core/level_scale.h"

using dvz::LevelToPosition;
using dvz::PositionToLevel;

TEST(LevelScale, LinearAndLogarithmicByHand) {
  // lo 0, hi 10: linear halves, logarithmic exp(0.5 ln 11) - 1.
  EXPECT_FLOAT_EQ(PositionToLevel(50, 0, 10, true), 5.0f);
  EXPECT_EQ(LevelToPosition(2.5f, 0, 10, true), 25);
  EXPECT_NEAR(PositionToLevel(50, 0, 10, false), std::exp(0.5 * std::log(11.0)) - 1, 1e-5);
  EXPECT_NEAR(PositionToLevel(50, 0, 10, false), 2.3166, 1e-4);
  EXPECT_EQ(LevelToPosition(2.5f, 0, 10, false), 52);
  // The float logarithm over the float factor falls just short of 100.
  EXPECT_EQ(LevelToPosition(10, 0, 10, false), 99);
  // 100 / 3 rounded to a float before the product is cut.
  EXPECT_EQ(LevelToPosition(3, 0, 3, true), 99);
  EXPECT_EQ(LevelToPosition(10, 0, 10, true), 100);
}

TEST(LevelScale, EndsOfTheBar) {
  for (const bool linear : {true, false}) {
    EXPECT_FLOAT_EQ(PositionToLevel(0, -2, 7, linear), -2.0f);
    EXPECT_NEAR(PositionToLevel(100, -2, 7, linear), 7.0f, 1e-4);
    // Outside the map's range the bar stays at its nearest end.
    EXPECT_EQ(LevelToPosition(-50, -2, 7, linear), 0);
    EXPECT_EQ(LevelToPosition(1e9f, -2, 7, linear), 100);
    // A map of zero range keeps the bar at 0 and every level at the minimum.
    EXPECT_EQ(LevelToPosition(4, 4, 4, linear), 0);
    EXPECT_EQ(LevelToPosition(5, 4, 4, linear), 0);
    EXPECT_FLOAT_EQ(PositionToLevel(60, 4, 4, linear), 4.0f);
  }
}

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
  // ln 3.5 / (ln 11 / 100) = 52.24.
  EXPECT_EQ(LevelToPosition(2.5f, 0, 10, false), 52);
  // A level between two positions goes to the nearer: 25.6 and 25.4 of 100.
  EXPECT_EQ(LevelToPosition(2.56f, 0, 10, true), 26);
  EXPECT_EQ(LevelToPosition(2.54f, 0, 10, true), 25);
  // The float logarithm over the float factor (99.99999...) and the float
  // 100 / 3 times 3 (99.999998) both fall just short of 100 and round to it.
  EXPECT_EQ(LevelToPosition(10, 0, 10, false), 100);
  EXPECT_EQ(LevelToPosition(3, 0, 3, true), 100);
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

TEST(LevelScale, EveryPositionComesBackFromItsLevel) {
  // A level left alone must keep its place when another bar moves, so every
  // position, taken to its level and back, is the same position.
  struct Range {
    float lo, hi;
  };
  const Range ranges[] = {
      {0, 10},            // the hand-worked scale
      {0, 3},             // 100 / 3 is no float
      {-2, 7},            // negative minimum
      {-0.35f, 0.12f},    // a difference map: both signs, range below 1
      {-1000, 5},         // a minimum far from zero
      {1.25f, 1.2505f},   // a narrow range: ln(d + 1) near 0
      {0, 1e5f},          // a wide range: the logarithmic steps grow large
      {0, 5.7347f},       // the example map's
  };
  for (const Range& r : ranges)
    for (const bool linear : {true, false})
      for (int position = 0; position <= dvz::SCROLLMAX; ++position) {
        const float level = PositionToLevel(position, r.lo, r.hi, linear);
        EXPECT_EQ(LevelToPosition(level, r.lo, r.hi, linear), position)
            << "range " << r.lo << " ... " << r.hi << (linear ? " linear" : " logarithmic") << ", level " << level;
      }
}

// The arithmetic of the worm and the wriggling mass that needs no screen: the worm's run table and
// the moves of the wriggling mass.
#include <gtest/gtest.h>

#include <cmath>

#include "effects/graphic_manipulation/worm_and_wriggling_mass.h"

namespace lumo {
namespace {

// ---- Worm ----

TEST(WormTest, RunIsChosenByTheFirstMatchingRegion) {
  struct Case {
    int16_t x, y, d;
    int16_t steps;
    uint16_t firstRadius;
  };
  const Case cases[] = {
      {610, 320, 1, 83, 9}, {609, 320, 1, 80, 5},  {610, 319, 1, 67, 10}, {639, 29, 1, 86, 8},
      {610, 30, 1, 67, 10}, {29, 29, 1, 88, 5},    {30, 29, 1, 99, 6},    {0, 320, 1, 72, 5},
      {29, 100, 1, 79, 6},  {300, 345, 1, 80, 5},  {300, -5, 1, 99, 6},   {300, 100, 1, 15, 10},
      {300, 100, 2, 15, 6}, {300, 100, 3, 15, 11}, {30, 30, 3, 15, 11},   {609, 319, 2, 15, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "(" << c.x << ", " << c.y << ") d " << c.d);
    const WormRun& run = ChooseWormRun(c.x, c.y, c.d);
    EXPECT_EQ(run.steps, c.steps);
    EXPECT_EQ(run.first.radius, c.firstRadius);
  }
}

TEST(WormTest, ConsecutiveCirclesAlwaysOverlap) {
  // The largest offset of each circle stays below its radius plus the smallest radius (5).
  const WormRun* runs[] = {
      &ChooseWormRun(620, 330, 1), &ChooseWormRun(620, 10, 1),  &ChooseWormRun(10, 10, 1),
      &ChooseWormRun(10, 330, 1),  &ChooseWormRun(620, 100, 1), &ChooseWormRun(10, 100, 1),
      &ChooseWormRun(300, 330, 1), &ChooseWormRun(300, 10, 1),  &ChooseWormRun(300, 100, 1),
      &ChooseWormRun(300, 100, 2), &ChooseWormRun(300, 100, 3)};
  for (const WormRun* run : runs) {
    for (const WormCircle* circle : {&run->first, &run->second}) {
      if (circle->radius == 0) continue;
      const double reach = std::hypot(circle->xRange - 1, circle->yRange - 1);
      EXPECT_LT(reach, circle->radius + 5) << "run of " << run->steps;
      EXPECT_GE(circle->radius, 5);
    }
  }
}

// ---- Wriggling mass ----

TEST(WrigglingMassTest, MoveFollowsTheRegionRows) {
  // Angle 100: sine -0.51 and cosine 0.86 round to -1 and 1. Angle 44: sine 0.02 and cosine
  // 1.00; only widened by 1/0.9 does the cosine of angle 200 (0.49) round to 1.
  struct Case {
    const char* row;
    int16_t x, y, a;
    uint16_t v;
    int16_t toX, toY;
  };
  const Case cases[] = {
      {"bottom right", 635, 345, 100, 0, 633, 347},
      {"top left", 10, 10, 100, 0, 14, 18},
      {"left", 10, 100, 100, 0, 14, 98},
      {"left before bottom", 10, 345, 100, 0, 14, 343},
      {"right", 635, 100, 100, 0, 633, 98},
      {"right before top", 635, 10, 100, 0, 633, 8},
      {"top", 300, 10, 100, 0, 298, 10},
      {"bottom", 300, 345, 100, 0, 298, 339},
      {"v 1", 300, 100, 44, 1, 298, 100},
      {"v 2", 300, 100, 44, 2, 302, 100},
      {"v 3", 300, 100, 44, 3, 300, 98},
      {"v 0, three times", 300, 100, 44, 0, 300, 103},
      {"widened cosine", 300, 100, 200, 2, 302, 98},
      {"x 629 is inside", 629, 100, 44, 2, 631, 100},
      {"x 20 is inside", 20, 100, 44, 1, 18, 100},
      {"y 339 is inside", 300, 339, 44, 0, 300, 342},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    const PointType moved = WriggleMove({c.x, c.y}, c.a, c.v);
    EXPECT_EQ(moved.x, c.toX);
    EXPECT_EQ(moved.y, c.toY);
  }
}

TEST(WrigglingMassTest, BelowTheBottomBandThePointClimbsThreeARepetition) {
  for (int16_t a = 30; a <= 379; ++a) {
    for (uint16_t v = 0; v < 4; ++v) {
      ASSERT_EQ(WriggleMove({300, 345}, a, v).y, 339) << "angle " << a;
    }
  }
}

}  // namespace
}  // namespace lumo

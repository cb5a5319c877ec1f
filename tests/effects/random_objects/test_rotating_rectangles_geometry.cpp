// The arithmetic of the rotating rectangles: the turn with its eight-digit degree factor and
// truncation, the 6-byte real, the pixel line, and the corner walks of the gyrating and inverting
// stages.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>
#include <vector>

#include "effects/random_objects/rotating_rectangles.h"
#include "kernel/graphics.h"
#include "tests/support/show_harness.h"

namespace lumo {
namespace {

using testing::ShowHarness;

TEST(TurnPoint, ByZeroDegreesFallsJustShortOfAFullTurn) {
  struct Case {
    PointType corner;
    PointType turned;
  };
  const Case cases[] = {
      {{-200, 80}, {-199, 80}},   {{60, 80}, {60, 79}},   {{60, -15}, {59, -15}},
      {{-200, -15}, {-200, -14}}, {{-70, 35}, {-70, 35}},  // the centre itself stays
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "corner (" << c.corner.x << ", " << c.corner.y << ")");
    const PointType p = TurnPoint(c.corner.x, c.corner.y, -70, 35, 0);
    EXPECT_EQ(p.x, c.turned.x);
    EXPECT_EQ(p.y, c.turned.y);
  }
}

TEST(TurnPoint, NinetyDegreesTurnsClockwiseOnTheScreen) {
  // y points up in the effect's coordinates, so a clockwise turn on the screen takes a point to
  // the right of the centre to below it. Truncation may take a pixel off.
  const PointType p = TurnPoint(100, 0, 0, 0, 90);
  EXPECT_NEAR(p.x, 0, 1);
  EXPECT_NEAR(p.y, -100, 1);
}

TEST(TurnRadians, UsesTheEightDigitFactorAndSixteenBitDifference) {
  EXPECT_NEAR(TurnRadians(0), 6.2831844, 1e-9);
  EXPECT_NEAR(2 * M_PI - TurnRadians(0), 9.07e-7, 1e-9);
  // 360 - (-32768) does not fit 16 bits and comes out as -32408.
  EXPECT_NEAR(TurnRadians(-32768), 0.01745329 * -32408, 1e-6);
  EXPECT_NEAR(TurnRadians(32767), 0.01745329 * (360 - 32767), 1e-6);
}

TEST(AsReal48, KeepsFortySignificantBitsRoundedToNearest) {
  const double ulp = std::ldexp(1.0, -39);  // of a value in [1, 2)
  const std::pair<double, double> cases[] = {
      {1.0, 1.0},
      {1.0 + ulp / 4, 1.0},
      {1.0 + 3 * ulp / 4, 1.0 + ulp},
      {-(1.0 + 3 * ulp / 4), -(1.0 + ulp)},
      {0.0, 0.0},
      {6.2831844, 6.2831844},  // already close; must stay within half a unit of it
  };
  for (const auto& [value, expected] : cases) {
    SCOPED_TRACE(::testing::Message() << "value " << value);
    EXPECT_NEAR(AsReal48(value), expected, std::abs(expected) * std::ldexp(1.0, -40));
  }
  // Nothing below the 40th bit survives.
  const double theta = AsReal48(0.01745329 * 360);
  int exponent = 0;
  const double mantissa = std::frexp(theta, &exponent);
  const double scaled = std::ldexp(mantissa, 40);
  EXPECT_EQ(scaled, std::floor(scaled));
}

// ---- The pixel line, drawn on the full screen so viewport pixels are screen pixels ----

std::vector<std::pair<int, int>> LitSpinPixels(const testing::Snapshot& screen) {
  std::vector<std::pair<int, int>> lit;
  for (int y = 0; y < screen.height; ++y) {
    for (int x = 0; x < screen.width; ++x) {
      if (screen.PixelAt(x, y) != 0) lit.emplace_back(x - kSpinOriginX, kSpinOriginY - y);
    }
  }
  std::sort(lit.begin(), lit.end());
  return lit;
}

TEST(PlotLine, SetsTheDocumentedPixels) {
  struct Case {
    const char* name;
    int16_t xa, ya, xb, yb;
    std::vector<std::pair<int, int>> pixels;  // in the effect's coordinates, sorted
  };
  const Case cases[] = {
      {"a point to itself", 5, -7, 5, -7, {{5, -7}}},
      {"45 degrees up-right", 0, 0, 3, 3, {{0, 1}, {1, 2}, {2, 3}, {3, 4}}},
      {"45 degrees down-left", 0, 0, -3, -3, {{-3, -4}, {-2, -3}, {-1, -2}, {0, -1}}},
      {"horizontal", 0, 0, 4, 0, {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}}},
      {"steep", 0, 0, 1, 3, {{0, 0}, {0, 1}, {1, 2}, {1, 3}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ShowHarness harness;
    testing::Snapshot screen;
    harness.Run([&] {
      PlotLine(c.xa, c.ya, c.xb, c.yb, 12);
      screen = ShowHarness::Screen();
    });
    EXPECT_EQ(LitSpinPixels(screen), c.pixels);
    EXPECT_EQ(screen.PixelAt(kSpinOriginX + c.pixels[0].first, kSpinOriginY - c.pixels[0].second),
              12);
  }
}

TEST(PlotLine, SetsOnePixelPerStepOfTheMajorAxis) {
  ShowHarness harness;
  testing::Snapshot screen;
  harness.Run([&] {
    PlotLine(-130, 45, 60, -15, 3);
    screen = ShowHarness::Screen();
  });
  const auto lit = LitSpinPixels(screen);
  ASSERT_EQ(lit.size(), 191u);
  std::set<int> columns;
  for (const auto& p : lit) columns.insert(p.first);
  EXPECT_EQ(columns.size(), 191u);
  EXPECT_EQ(lit.front().first, -130);
  EXPECT_EQ(lit.back().first, 60);
}

// The four sides of the start rectangle turned by 0 degrees, whose corners come out as (-199, 80),
// (59, -15), (60, 79) and (-200, -14). With a twist width S the first two sides have their ends
// pushed S div 2 apart along x and the last two along y.
TEST(DrawRotatedRectangle, SidesRunBetweenTheTurnedCornersShiftedByHalfTheTwist) {
  struct Side {
    int16_t xa, ya, xb, yb;
  };
  struct Case {
    int16_t twist;
    std::vector<Side> sides;
  };
  const Case cases[] = {
      {1, {{-199, 80, 60, 79}, {60, 79, 59, -15}, {59, -15, -200, -14}, {-200, -14, -199, 80}}},
      {20, {{-209, 80, 70, 79}, {50, 79, 69, -15}, {59, -5, -200, -24}, {-200, -4, -199, 70}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "twist " << c.twist);
    testing::Snapshot drawn;
    ShowHarness effect;
    effect.Run([&] {
      RectangleSpinner spinner;
      spinner.s = c.twist;
      spinner.c = 9;
      spinner.a = 0;
      spinner.StartCorners(-200, 80, 60, -15);
      spinner.DrawRotatedRectangle();
      drawn = ShowHarness::Screen();
    });
    testing::Snapshot expected;
    ShowHarness reference;
    reference.Run([&] {
      for (const Side& s : c.sides) PlotLine(s.xa, s.ya, s.xb, s.yb, 9);
      expected = ShowHarness::Screen();
    });
    EXPECT_EQ(LitSpinPixels(drawn), LitSpinPixels(expected));
    EXPECT_FALSE(LitSpinPixels(drawn).empty());
  }
}

// ---- The corner walks ----

RectangleSpinner GyratingStart() {
  RectangleSpinner spinner;
  spinner.reverse = false;
  spinner.StartCorners(-300, 180, 160, -115);
  return spinner;
}

struct Corners {
  int16_t x1, y1, x2, y2;
  bool operator==(const Corners&) const = default;
};

Corners CornersOf(const RectangleSpinner& spinner) {
  return {spinner.x1, spinner.y1, spinner.x2, spinner.y2};
}

TEST(Gyration, ShrinksToItsInsideOutExtremeAndSwingsBetweenTwoBoxes) {
  RectangleSpinner spinner = GyratingStart();
  // The box drawn at each frame is the one before the step; record where the direction turns.
  std::vector<std::pair<int, Corners>> turns;
  bool wasReverse = spinner.reverse;
  for (int frame = 0; frame < 314 + 4 * 334 + 1; ++frame) {
    const Corners drawn = CornersOf(spinner);
    spinner.CheckBounds();
    if (spinner.reverse != wasReverse) turns.emplace_back(frame, drawn);
    wasReverse = spinner.reverse;
    spinner.Gyrate();
  }
  const Corners inner{14, -134, -154, 199};
  const Corners outer{-320, 200, 180, -135};
  ASSERT_EQ(turns.size(), 5u);
  const std::pair<int, Corners> expected[] = {
      {314, inner}, {648, outer}, {982, inner}, {1316, outer}, {1650, inner}};
  for (size_t i = 0; i < turns.size(); ++i) {
    SCOPED_TRACE(::testing::Message() << "turn " << i);
    EXPECT_EQ(turns[i].first, expected[i].first);
    EXPECT_EQ(turns[i].second, expected[i].second);
  }
}

TEST(Inversion, ThirtyThreeThousandFramesWrapTheAngleAndKeepX1InItsRange) {
  RectangleSpinner spinner;
  spinner.reverse = false;
  spinner.a = -220;
  spinner.c = 1;
  spinner.k = 0;
  spinner.StartCorners(-200, 80, 60, -15);
  int16_t lowest = spinner.x1;
  int16_t highest = spinner.x1;
  bool wrapped = false;
  for (int frame = 0; frame < 33'000; ++frame) {
    const int16_t before = spinner.a;
    spinner.AdvanceInversion();
    if (spinner.a < before) {
      wrapped = true;
      EXPECT_EQ(before, 32767);
      EXPECT_EQ(spinner.a, -32768);
    }
    lowest = std::min(lowest, spinner.x1);
    highest = std::max(highest, spinner.x1);
    // Only x1 ever moves.
    ASSERT_EQ(spinner.y1, 80);
    ASSERT_EQ(spinner.x2, 60);
    ASSERT_EQ(spinner.y2, -15);
  }
  EXPECT_TRUE(wrapped);
  EXPECT_EQ(spinner.a, -220 + 33'000 - 65'536);
  // Reaching 14 sets Reverse, and the same frame takes x1 back to 13.
  EXPECT_EQ(highest, 13);
  EXPECT_EQ(lowest, -320);
  // The colour steps after the first 30 frames and then every 29.
  EXPECT_EQ(spinner.c, 1 + 1 + (33'000 - 30) / 29);
}

TEST(Inversion, FirstFramesRaiseX1OnOddCounts) {
  RectangleSpinner spinner;
  spinner.a = -220;
  spinner.c = 1;
  spinner.k = 0;
  spinner.StartCorners(-200, 80, 60, -15);
  for (int frame = 0; frame < 30; ++frame) spinner.AdvanceInversion();
  EXPECT_EQ(spinner.x1, -200 + 15);
  EXPECT_EQ(spinner.c, 2);
  EXPECT_EQ(spinner.k, 1);
  for (int frame = 0; frame < 29; ++frame) spinner.AdvanceInversion();
  EXPECT_EQ(spinner.x1, -200 + 15 + 14);
  EXPECT_EQ(spinner.c, 3);
}

TEST(Inversion, DrawsAcrossTheAngleWrapWithoutFault) {
  // Under the sanitizers this is where a signed overflow in the angle or the corner arithmetic
  // would show.
  ShowHarness harness;
  int16_t angleAfter = 0;
  harness.Run([&] {
    SetViewPort(1, 14, 638, 335, true);
    RectangleSpinner spinner;
    spinner.kernelBox = true;
    spinner.a = 32760;
    spinner.c = 1;
    spinner.k = 0;
    spinner.StartCorners(-200, 80, 60, -15);
    for (int frame = 0; frame < 20; ++frame) spinner.InversionFrame();
    angleAfter = spinner.a;
  });
  EXPECT_EQ(angleAfter, 32760 + 20 - 65536);
}

}  // namespace
}  // namespace lumo

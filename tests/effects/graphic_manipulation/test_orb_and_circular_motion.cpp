// Tests of the orb's palette steps and of single steps of the circular motion.
//
// Pieces that talk to the kernel (palette, pixels) run inside the headless harness, so what they
// hand the kernel is judged by what the kernel then holds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

#include "effects/graphic_manipulation/circular_motion.h"
#include "effects/graphic_manipulation/orb.h"
#include "framework/globals.h"
#include "framework/overlay_data.h"
#include "framework/screen.h"
#include "framework/startup.h"
#include "kernel/graphics.h"
#include "pc/console.h"
#include "show/show.h"
#include "tests/support/show_harness.h"

namespace lumo {
namespace {

using testing::HarnessOptions;
using testing::ShowHarness;

// ---- The orb ----

TEST(OrbPaletteStep, CyclesThroughEightsAndEntryFourPausesFrom128) {
  // From a stage start (p = 4): 12, 20, ... 180, then 8, 16, ... 184 and round again.
  std::vector<int16_t> steps;
  for (int16_t p = 4; steps.size() < 50;) steps.push_back(p = NextOrbStep(p));
  for (size_t n = 0; n < 22; ++n) EXPECT_EQ(steps[n], 12 + 8 * static_cast<int>(n)) << n;
  for (size_t n = 22; n < 45; ++n) EXPECT_EQ(steps[n], 8 * static_cast<int>(n - 21)) << n;
  EXPECT_EQ(steps[45], 8);

  // What entry 4 shows after each step of the first two cycles of a stage.
  const std::vector<uint8_t> firstCycle = {12, 20, 28, 36, 44, 52, 60, 4,  12, 20, 28,
                                           36, 44, 52, 60, 60, 60, 60, 60, 60, 60, 60};
  const std::vector<uint8_t> laterCycle = {8,  16, 24, 32, 40, 48, 56, 0,  8,  16, 24, 32,
                                           40, 48, 56, 56, 56, 56, 56, 56, 56, 56, 56};
  testing::InCaptionFrame([&] {
    Orb orb;
    std::vector<uint8_t> shown;
    for (size_t n = 0; n < firstCycle.size() + laterCycle.size(); ++n) {
      orb.StepPalette();
      PaletteType palette;
      GetPalette(palette);
      shown.push_back(palette.colors[4]);
    }
    std::vector<uint8_t> expected = firstCycle;
    expected.insert(expected.end(), laterCycle.begin(), laterCycle.end());
    EXPECT_EQ(shown, expected);
  });
}

TEST(OrbPaletteStep, StepsOf128OrMoreArriveNegative) {
  for (int16_t p = 8; p < 188; p = static_cast<int16_t>(p + 8)) {
    SCOPED_TRACE(p);
    EXPECT_EQ(OrbPaletteArgument(p) < 0, p >= 128);
  }
}

TEST(Orb, StageOpensABlackDiscInARedField) {
  testing::InCaptionFrame([] {
    Orb orb;
    orb.StartStage();
    const int16_t cx = static_cast<int16_t>(GetMaxX() / 2);
    const int16_t cy = static_cast<int16_t>(GetMaxY() / 2);
    EXPECT_EQ(GetPixel(cx, cy), 0);
    EXPECT_EQ(GetPixel(static_cast<int16_t>(cx + 150), cy), 0);
    EXPECT_EQ(GetPixel(static_cast<int16_t>(cx + 200), cy), 4);
    EXPECT_EQ(GetPixel(5, 5), 4) << "the first flood covers the whole drawing area";
    EXPECT_EQ(orb.i, 0);
    EXPECT_EQ(orb.p, 4);
  });
}

// ---- The circular motion ----

TEST(CircularMotionPoint, VariantFiveComesBackToItsStartXAfterEveryStep) {
  testing::InCaptionFrame([] {
    FullScreenViewport();
    CircularMotionPoint point(5);
    point.Start();
    const int16_t x0 = point.x;
    EXPECT_EQ(x0, 319 - 142);
    for (int block = 0; block < 40; ++block) {
      for (uint16_t i = 1; i <= 50; ++i) {
        point.Step(i, 1);
        point.Grow();
        ASSERT_EQ(point.x, x0) << "block " << block << " point " << i;
      }
    }
  });
}

TEST(CircularMotionPoint, SmallRadiiLeaveThePointOnItsMarker) {
  struct Case {
    int variant;
    int stillPoints;  // points whose rounded terms are both 0
  };
  for (const Case& c : {Case{1, 46}, Case{9, 6}}) {
    SCOPED_TRACE(::testing::Message() << "variant " << c.variant);
    testing::InCaptionFrame([&] {
      FullScreenViewport();
      CircularMotionPoint point(c.variant);
      point.Start();
      const int16_t x0 = point.x;
      const int16_t y0 = point.y;
      for (uint16_t i = 1; i <= c.stillPoints; ++i) {
        point.Step(i, 2);
        point.Grow();
        ASSERT_TRUE(point.x == x0 && point.y == y0) << "point " << i;
      }
      point.Step(static_cast<uint16_t>(c.stillPoints + 1), 2);
      EXPECT_FALSE(point.x == x0 && point.y == y0);
    });
  }
}

// Point 3 of a block from (200, 150) with r = 100, worked out by hand from each variant's rule,
// so a swapped sign, angle constant or sine for cosine moves the point somewhere else.
TEST(CircularMotionPoint, EachVariantsStepRuleMovesAndPlotsThePoint) {
  struct Case {
    int variant;
    int16_t x, y;                    // where the step leaves the point
    std::vector<PointType> plotted;  // the pixels it plots
  };
  const std::vector<Case> cases = {
      {1, 256, 233, {{256, 233}}},  // y += 83 (cos 0.6), x += 56 (sin 0.6)
      {2, 283, 233, {{283, 233}}},  // cosine in both terms
      {3, 135, 74, {{135, 74}}},    // angle 3 / 0.2 = 15: y += -76, x -= 65
      {4, 267, 296, {{267, 296}}},  // y = x + 96, x = y - 29
      {5, 200, 171, {{267, 296}}},  // back with the same angle: x returns, only the way out plots
      {6, 138, 231, {{267, 296}, {138, 231}}},  // back at 3 / 0.401, plotted as well
      {7, 230, 212, {{230, 212}}},              // y += 62 (cos 0.9), x += 30 (sin 0.3)
      {8, 170, 233, {{170, 233}}},              // x -= 30 (sin 0.3)
      {9, 161, 242, {{161, 242}}},              // angle 3 / 0.5102
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "variant " << c.variant);
    testing::InCaptionFrame([&] {
      FullScreenViewport();
      CircularMotionPoint point(c.variant);
      point.Start();
      point.x = 200;
      point.y = 150;
      point.r = 100;
      point.Step(3, 5);
      EXPECT_EQ(point.x, c.x);
      EXPECT_EQ(point.y, c.y);
      for (const PointType& p : c.plotted) EXPECT_EQ(GetPixel(p.x, p.y), 5) << p.x << "," << p.y;
      if (c.variant == 5) {
        EXPECT_EQ(GetPixel(c.x, c.y), 0) << "the way back is not plotted";
      }
    });
  }
}

TEST(CircularMotionPoint, CoordinatesWrapAtTheEndsOfTheSixteenBitRange) {
  testing::InCaptionFrame([] {
    FullScreenViewport();
    CircularMotionPoint point(1);
    point.Start();
    point.x = 32760;
    point.y = -32760;
    point.r = 100;
    point.Step(1, 3);  // x += Round(sin 0.2 * 100) = 20, y += Round(cos 0.2 * 100) = 98
    EXPECT_EQ(point.x, -32756);
    EXPECT_EQ(point.y, -32662);
  });
}

TEST(CircularMotionPoint, ColoursStayInEachVariantsRange) {
  struct Case {
    int variant;
    uint16_t lowest, highest;
  };
  const Case cases[] = {{1, 1, 7},  {2, 1, 4},  {3, 1, 15}, {5, 1, 5},
                        {6, 8, 22}, {8, 3, 17}, {9, 1, 15}};
  testing::InCaptionFrame([&] {
    for (const Case& c : cases) {
      SCOPED_TRACE(::testing::Message() << "variant " << c.variant);
      const CircularMotionPoint point(c.variant);
      uint16_t lowest = 0xFFFF;
      uint16_t highest = 0;
      for (int n = 0; n < 2000; ++n) {
        const uint16_t colour = point.DrawColour();
        lowest = std::min(lowest, colour);
        highest = std::max(highest, colour);
      }
      EXPECT_EQ(lowest, c.lowest);
      EXPECT_EQ(highest, c.highest);
    }
  });
}

TEST(CircularMotionPoint, RepositionMovesTheNextBlockByTheRadius) {
  testing::InCaptionFrame([] {
    CircularMotionPoint point(3);
    point.Start();
    point.r = -10.5;  // variant 3's radius falls below zero and keeps falling
    point.AfterBlock();
    EXPECT_EQ(point.x, 319 + 10 - 80);  // Round(-10.5) is -10, halves going to even
    EXPECT_EQ(point.y, 174 - 5);        // Round(-5.25)
  });
}

TEST(RoundExtended, HalvesToEvenAndKeepsThirtyTwoBits) {
  struct Case {
    long double v;
    int32_t expected;
  };
  // The large values need every bit of the 64-bit significand: a conversion through double would
  // lose their low bits.
  const Case cases[] = {{0.5L, 0},
                        {1.5L, 2},
                        {-2.5L, -2},
                        {2.4999L, 2},
                        {-0.49L, 0},
                        {4294967297.0L, 1},
                        {1e30L, 0},
                        {1099511627777.5L, 2},
                        {-1099511627776.5L, 0},
                        {8863084066665136129.0L, 1},
                        {-4611686018427387907.0L, -3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<double>(c.v));
    EXPECT_EQ(RoundExtended(c.v), c.expected);
  }
}

}  // namespace
}  // namespace lumo

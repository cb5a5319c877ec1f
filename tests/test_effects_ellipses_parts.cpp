// Tests of the arithmetic behind the ellipse group: the web's aspect scaling, base radius and
// points, the tunnel's pillars, the orb's palette steps, single steps of the circular motion and
// the passes of the flower's palette cycling.
//
// Pieces that talk to the kernel (palette, pixels) run inside the headless harness, so what they
// hand the kernel is judged by what the kernel then holds.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "effects/ellipses/ellipse_parts.h"
#include "framework/globals.h"
#include "framework/overlay_data.h"
#include "framework/screen.h"
#include "framework/startup.h"
#include "kernel/graphics.h"
#include "pc/console.h"
#include "show/show.h"
#include "support/show_harness.h"

namespace lumo {
namespace {

using testing::HarnessOptions;
using testing::ShowHarness;

constexpr uint16_t kXAsp = 7750;
constexpr uint16_t kYAsp = 10000;

// Runs a body with graphics up and the drawing area of a caption frame in force.
void InCaptionFrame(const std::function<void()>& body) {
  HarnessOptions options;
  options.startTimeOfDayCs = 1234;
  ShowHarness harness(options);
  const auto result = harness.Run([&] {
    ShowCaption("TEST");
    body();
  });
  EXPECT_EQ(result.exitCode, 0);
}

// ---- The web ----

TEST(AspectScale, ThirtyTwoBitProductTruncatedAndCutToSixteenBits) {
  struct Case {
    int16_t v;
    uint16_t xAsp, yAsp;
    int16_t expected;
  };
  const Case cases[] = {
      {100, kXAsp, kYAsp, 77},    // 77.5 truncated
      {-100, kXAsp, kYAsp, -77},  // towards zero, not down
      {-1, kXAsp, kYAsp, 0},
      {182, kXAsp, kYAsp, 141},
      {1000, 1000, 1, 16960},  // 1000000 keeps its low 16 bits
      {-32768, 65535, 1, -32768},
      {100, 65535, 10000, 655},  // the aspect pair is unsigned: 65535 is not -1
      {500, kXAsp, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.v << " * " << c.xAsp << " / " << c.yAsp);
    EXPECT_EQ(AspectScale(c.v, c.xAsp, c.yAsp), c.expected);
  }
}

TEST(WebBaseRadius, FirstRadiusThatComesWithinTwentyPixelsOfTheBottom) {
  struct Case {
    int16_t cy, height;
    int16_t expected;
  };
  const Case cases[] = {
      {160, 321, 182},  // the drawing area under a caption
      {174, 349, 200},  // the whole screen: a taller area, a larger web
      {50, 60, 50},     // already too close: the start radius is kept
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "cy " << c.cy << " height " << c.height);
    EXPECT_EQ(WebBaseRadius(c.cy, c.height, kXAsp, kYAsp), c.expected);
  }
}

TEST(WebBaseRadius, EndsForAnAspectThatNeverReachesTheBottom) {
  EXPECT_EQ(WebBaseRadius(10, 300, 0, kYAsp), INT16_MAX);
}

TEST(WebPoints, FifteenPointsOfTheDrawingAreaWeb) {
  const std::array<PointType, kWebPoints> expected = {{
      {595, 160},
      {571, 123},
      {503, 92},
      {403, 72},
      {289, 68},
      {180, 80},
      {94, 106},
      {47, 141},
      {47, 179},
      {94, 214},
      {180, 240},
      {289, 252},
      {403, 248},
      {503, 228},
      {571, 197},
  }};
  const std::array<PointType, kWebPoints> points = WebPoints(318, 160, 182, kXAsp, kYAsp);
  for (int i = 0; i < kWebPoints; ++i) {
    SCOPED_TRACE(::testing::Message() << "point " << i);
    EXPECT_EQ(points[i].x, expected[i].x);
    EXPECT_EQ(points[i].y, expected[i].y);
  }
}

// ---- The tunnel ----

TEST(TunnelPillars, NinePairsSpreadingOutFromTheCentre) {
  const std::array<TunnelPillar, kTunnelPillars> expected = {{
      {30, 1, 0},
      {46, 2, 17},
      {62, 3, 34},
      {78, 4, 51},
      {94, 5, 68},
      {116, 6, 91},
      {138, 7, 114},
      {160, 8, 137},
      {182, 9, 160},
  }};
  EXPECT_EQ(TunnelPillars(), expected);
}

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
  InCaptionFrame([&] {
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
  InCaptionFrame([] {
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
  InCaptionFrame([] {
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
    InCaptionFrame([&] {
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
    InCaptionFrame([&] {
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
  InCaptionFrame([] {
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
  InCaptionFrame([&] {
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
  InCaptionFrame([] {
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
  const Case cases[] = {{0.5L, 0},   {1.5L, 2},          {-2.5L, -2}, {2.4999L, 2},
                        {-0.49L, 0}, {4294967297.0L, 1}, {1e30L, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<double>(c.v));
    EXPECT_EQ(RoundExtended(c.v), c.expected);
  }
}

// ---- The flower's palette cycling ----

TEST(FlowerPaletteCycle, PassesShiftTheColoursByEight) {
  InCaptionFrame([] {
    PaletteType before;
    GetPalette(before);
    FlowerPaletteCycle cycle;
    cycle.Pass();
    PaletteType palette;
    GetPalette(palette);
    EXPECT_EQ(palette.colors[0], before.colors[0]);
    EXPECT_EQ(palette.colors[1], before.colors[1]) << "k starts at 2, so pass 0 skips entry 1";
    EXPECT_EQ(palette.colors[2], before.colors[2]) << "and entry 2";
    for (int i = 3; i <= 15; ++i) EXPECT_EQ(palette.colors[i], i - 2) << "entry " << i;

    for (int m = 1; m <= 15; ++m) {
      SCOPED_TRACE(::testing::Message() << "pass " << m);
      const PaletteType previous = palette;
      cycle.Pass();
      GetPalette(palette);
      EXPECT_EQ(palette.colors[0], before.colors[0]);
      for (int i = 1; i <= 15; ++i) {
        const int value = 8 * m + i;
        // Values of 128 or more arrive as negative bytes and leave their entries alone.
        const int expected = value < 128 ? value & 63 : previous.colors[i];
        EXPECT_EQ(palette.colors[i], expected) << "entry " << i;
      }
    }
  });
}

TEST(FlowerPaletteCycle, SignedBoundsStallThePassesFrom2047) {
  InCaptionFrame([] {
    FlowerPaletteCycle cycle;
    // Pass 2047 would run from 16377 to 32768, which as a 16-bit bound is -32768.
    cycle.l1 = 1 + 8 * 2047;
    cycle.l2 = 16 + 16 * 2047;
    cycle.k = 0;
    SetPalette(1, 33);
    cycle.Pass();
    PaletteType palette;
    GetPalette(palette);
    EXPECT_EQ(palette.colors[1], 33);
    EXPECT_EQ(cycle.l1, 1 + 8 * 2048);
    EXPECT_EQ(cycle.l2, 16 + 16 * 2048);

    // Pass 4096 runs again, from -32767 (the low halves of 32769) to 16: the low bytes of its
    // first fifteen values are 1 to 15.
    cycle.l1 = 1 + 8 * 4096;
    cycle.l2 = 16 + 16 * 4096;
    cycle.Pass();
    GetPalette(palette);
    for (int i = 1; i <= 15; ++i) EXPECT_EQ(palette.colors[i], i) << "entry " << i;
  });
}

}  // namespace
}  // namespace lumo

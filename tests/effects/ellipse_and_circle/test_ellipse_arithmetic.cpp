// Tests of the arithmetic behind the ellipse group: the web's aspect scaling, base radius and
// points, the tunnel's pillars and the passes of the flower's palette cycling.
//
// Pieces that talk to the kernel (palette, pixels) run inside the headless harness, so what they
// hand the kernel is judged by what the kernel then holds.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>

#include "effects/ellipse_and_circle/ellipse_arithmetic.h"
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

constexpr uint16_t kXAsp = 7750;
constexpr uint16_t kYAsp = 10000;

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

// ---- The flower's palette cycling ----

TEST(FlowerPaletteCycle, PassesShiftTheColoursByEight) {
  testing::InCaptionFrame([] {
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
  testing::InCaptionFrame([] {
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

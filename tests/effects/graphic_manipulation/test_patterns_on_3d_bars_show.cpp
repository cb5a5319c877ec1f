// The patterns on 3D bars run in-process on the headless machine: their captions, both grids
// drawn before the waits, the first pass showing only the row being drawn, and Esc at a wait.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "effects/graphic_manipulation/bar_patterns.h"
#include "effects/graphic_manipulation/graphic_manipulation.h"
#include "kernel/graphics.h"
#include "pc/console.h"
#include "tests/effects/effect_show.h"
#include "tests/support/show_harness.h"

namespace lumo {
namespace {

using effect_show::rectangles::Options;
using testing::HarnessOptions;
using testing::KeyAt;
using testing::kSecond;
using testing::RunResult;
using testing::ShowHarness;
using testing::Snapshot;

const std::vector<std::string> kPatternCaptions = {
    "Patterns And Such Overlayed On 3D Bars",
    "Patterns And Such Overlayed On 3D Bars",
    "Patterns And Such Overlayed On 3D Bars",
    "User Defined Patterns And Such In 640x350 EGA",
};

struct Grid {
  ViewPortType viewport;
  int ScreenX(int x) const { return viewport.x1 + x; }
  int ScreenY(int y) const { return viewport.y1 + y; }
  int RowTop(int row) const { return kGridTop + row * kRowPitch; }
  int BarLeft(int bar) const { return kGridLeft + bar * kBarWidth; }
};

bool UserPatternBit(const FillPatternType& pattern, int screenX, int screenY) {
  return (pattern[static_cast<size_t>(screenY % 8)] >> (7 - screenX % 8)) & 1;
}

TEST(PatternsOn3DBars, DrawsBothGridsThenWaitsAndEndsCleared) {
  // Auto-advance presses Space during the drawing too; the waits flush those keys away.
  ShowHarness harness(Options({}, 1 * kSecond));
  Grid grid;
  bool screenCleared = false;
  const RunResult result = harness.Run([&] {
    PatternsOn3DBars();
    GetViewSettings(grid.viewport);
    const Snapshot screen = ShowHarness::Screen();
    screenCleared =
        std::all_of(screen.pixels.begin(), screen.pixels.end(), [](uint8_t p) { return p == 0; });
  });
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.Captions(), kPatternCaptions);
  EXPECT_TRUE(screenCleared);
  ASSERT_EQ(result.keyReadFrames.size(), 2u);

  // Stage 1: every row's solid tenth bar shows its row colour near the bottom of its face, where
  // the depth of the row below never reaches.
  const Snapshot& bars = result.keyReadFrames[0];
  for (int row = 0; row < 15; ++row) {
    SCOPED_TRACE(::testing::Message() << "3D bar row " << row);
    EXPECT_EQ(bars.PixelAt(grid.ScreenX(grid.BarLeft(9) + 45), grid.ScreenY(grid.RowTop(row) + 17)),
              kBarRowColours[static_cast<size_t>(row)]);
  }

  // Stage 2: row 4 is a ramp through the nine user patterns in colour 9, then solid.
  const Snapshot& ramp = result.keyReadFrames[1];
  const int row = 4;
  const uint16_t colour = kBarRowColours[row];
  ASSERT_EQ(colour, 9);
  for (int bar = 0; bar < kBarsPerRow; ++bar) {
    SCOPED_TRACE(::testing::Message() << "pattern bar " << bar + 1);
    int mismatches = 0;
    // Each bar's own columns: its right edge column is covered by the next bar.
    const int lastColumn = bar + 1 < kBarsPerRow ? kBarWidth - 1 : kBarWidth;
    for (int dy = 0; dy <= kBarHeight; ++dy) {
      for (int dx = 0; dx <= lastColumn; ++dx) {
        const int sx = grid.ScreenX(grid.BarLeft(bar) + dx);
        const int sy = grid.ScreenY(grid.RowTop(row) + dy);
        const bool set = bar == 9 || UserPatternBit(UserPatterns[static_cast<size_t>(bar)], sx, sy);
        mismatches += ramp.PixelAt(sx, sy) != (set ? colour : 0);
      }
    }
    EXPECT_EQ(mismatches, 0);
  }
  // The grey frame one pixel outside the grid.
  EXPECT_EQ(ramp.PixelAt(grid.ScreenX(18), grid.ScreenY(150)), 7);
  EXPECT_EQ(ramp.PixelAt(grid.ScreenX(620), grid.ScreenY(150)), 7);
  EXPECT_EQ(ramp.PixelAt(grid.ScreenX(300), grid.ScreenY(27)), 7);
  EXPECT_EQ(ramp.PixelAt(grid.ScreenX(300), grid.ScreenY(313)), 7);
}

TEST(PatternsOn3DBars, FirstPassShowsOnlyTheRowBeingDrawn) {
  HarnessOptions options = Options({});
  options.stopAfterUs = 3 * kSecond;
  ShowHarness stopping(options);
  Grid grid;
  grid.viewport = {1, 14, 638, 335, true};  // the caption frame's drawing area
  const RunResult result = stopping.Run([] { PatternsOn3DBars(); });
  EXPECT_TRUE(result.stopped);
  const Snapshot screen = ShowHarness::Screen();
  // The lowest row band with anything in it is the row being drawn; its depth reaches at most two
  // rows up, and everything above that was cleared.
  int lowestLit = -1;
  std::vector<bool> lit(15, false);
  for (int row = 0; row < 15; ++row) {
    for (int dy = 1; dy < kBarHeight && !lit[static_cast<size_t>(row)]; ++dy) {
      for (int x = kGridLeft; x < kGridLeft + kBarsPerRow * kBarWidth; ++x) {
        if (screen.PixelAt(grid.ScreenX(x), grid.ScreenY(grid.RowTop(row) + dy)) != 0) {
          lit[static_cast<size_t>(row)] = true;
          break;
        }
      }
    }
    if (lit[static_cast<size_t>(row)]) lowestLit = row;
  }
  ASSERT_GE(lowestLit, 3);
  for (int row = 0; row < lowestLit - 2; ++row) EXPECT_FALSE(lit[static_cast<size_t>(row)]) << row;
}

TEST(PatternsOn3DBars, EscAtTheFirstWaitEndsTheProgram) {
  ShowHarness harness(Options({KeyAt(12 * kSecond, kEscKey)}));
  bool returned = false;
  const RunResult result = harness.Run([&] {
    PatternsOn3DBars();
    returned = true;
  });
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_FALSE(returned);
  EXPECT_EQ(result.Captions(),
            std::vector<std::string>(kPatternCaptions.begin(), kPatternCaptions.begin() + 3));
}

}  // namespace
}  // namespace lumo

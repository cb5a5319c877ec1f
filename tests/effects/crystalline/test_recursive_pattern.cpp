// The arithmetic of the recursive patterns that needs no screen: the size stepping with its turns
// and wraps, and the guard that lets only shapes inside the screen be drawn.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

#include "effects/crystalline/recursive_pattern.h"

namespace lumo {
namespace {

// The sizes a running size takes frame after frame, with `stepsPerFrame` advances a frame.
std::vector<int16_t> SizesPerFrame(int16_t size, int16_t step, int16_t max, int frames,
                                   int stepsPerFrame = 1, int which = 0) {
  std::vector<int16_t> sizes;
  for (int frame = 0; frame < frames; ++frame) {
    for (int k = 0; k < stepsPerFrame; ++k) {
      if (k == which) sizes.push_back(size);
      AdvancePatternSize(size, step, max);
    }
  }
  return sizes;
}

bool CentralShapeFits(int16_t s, int16_t minSize) {
  return PatternShapeFits(319, 174, s, minSize, 639, 349);
}

TEST(RecursivePatternTest, GuardPassesOnlyShapesInsideTheScreen) {
  struct Case {
    int16_t x, y, s, minSize;
    bool fits;
  };
  const Case cases[] = {
      {319, 174, 173, 1, true},      {319, 174, 174, 1, false}, {319, 174, 12, 11, true},
      {319, 174, 11, 11, false},     {319, 174, -5, 1, false},  {319, 174, 32767, 1, false},
      {10, 174, 9, 1, true},         {10, 174, 10, 1, false},   {630, 174, 8, 1, true},
      {630, 174, 9, 1, false},       {319, 10, 9, 1, true},     {319, 340, 9, 1, false},
      {-32000, 174, 2000, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "(" << c.x << ", " << c.y << ") size " << c.s);
    EXPECT_EQ(PatternShapeFits(c.x, c.y, c.s, c.minSize, 639, 349), c.fits);
  }
}

TEST(RecursivePatternTest, SizeTurnsOnlyOnExactValues) {
  // From 1 by 1: up to the maximum, down to 1, and up again.
  EXPECT_EQ(SizesPerFrame(1, 1, 4, 10), (std::vector<int16_t>{1, 2, 3, 4, 3, 2, 1, 2, 3, 4}));
  // Stepping over the maximum runs on past it.
  EXPECT_EQ(SizesPerFrame(1, 2, 4, 4), (std::vector<int16_t>{1, 3, 5, 7}));
}

TEST(RecursivePatternTest, RunNineDiamondMeetsItsMaximumAfterWrapping) {
  const RecursivePatternRow& row = RecursivePatternRows()[8];
  const std::vector<int16_t> sizes =
      SizesPerFrame(row.diamondSize, row.diamondStep, row.diamondMax, 20000);
  size_t first160 = 0;
  while (sizes[first160] != 160) ++first160;
  EXPECT_EQ(first160, 17887u);
  // From there it swings between 1 and 160 in steps of 1, and every size from 12 up is drawn.
  std::set<int16_t> drawn;
  for (size_t frame = first160; frame < sizes.size(); ++frame) {
    ASSERT_GE(sizes[frame], 1);
    ASSERT_LE(sizes[frame], 160);
    if (frame > first160) {
      ASSERT_EQ(std::abs(sizes[frame] - sizes[frame - 1]), 1);
    }
    if (CentralShapeFits(sizes[frame], row.minSize)) drawn.insert(sizes[frame]);
  }
  EXPECT_EQ(*drawn.begin(), 12);
  EXPECT_EQ(*drawn.rbegin(), 160);
  EXPECT_EQ(drawn.size(), 149u);
  // Before it the first series steps by 11 from 22 to 165; 176 is past the screen.
  for (size_t frame = 0; frame < 16; ++frame) {
    EXPECT_EQ(CentralShapeFits(sizes[frame], row.minSize), frame >= 1 && frame <= 14) << frame;
  }
}

TEST(RecursivePatternTest, RunsTwelveAndThirteenStopDrawingAfterTheWrap) {
  struct Case {
    const char* what;
    int run;
    int stepsPerFrame;
    int which;
    int lastFrameBelow;
  };
  const Case cases[] = {
      {"run 13 figures", 13, 1, 0, 22000},
      {"run 12 diamonds", 12, 1, 0, 22000},
      {"run 12 squares", 12, 2, 0, 11000},
      {"run 12 circles", 12, 2, 1, 11000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const RecursivePatternRow& row = RecursivePatternRows()[static_cast<size_t>(c.run - 1)];
    const bool diamonds = c.run == 12 && c.stepsPerFrame == 1;
    const std::vector<int16_t> sizes =
        diamonds ? SizesPerFrame(row.diamondSize, row.diamondStep, row.diamondMax, 100000)
                 : SizesPerFrame(row.shapeSize, row.shapeStep, row.shapeMax, 100000,
                                 c.stepsPerFrame, c.which);
    // Starting at the minimum size, the first frame draws nothing; run 12's circles come after
    // the squares' step and show at once.
    EXPECT_EQ(CentralShapeFits(sizes[0], row.minSize), c.which == 1);
    std::vector<int16_t> drawn;
    int lastDrawn = -1;
    for (size_t frame = 0; frame < sizes.size(); ++frame) {
      if (!CentralShapeFits(sizes[frame], row.minSize)) continue;
      drawn.push_back(sizes[frame]);
      lastDrawn = static_cast<int>(frame);
    }
    EXPECT_LT(lastDrawn, c.lastFrameBelow);
    EXPECT_GT(lastDrawn, c.lastFrameBelow - 1000);
    // Two series of sizes stepping by 3 show, one before the wrap and one after.
    ASSERT_FALSE(drawn.empty());
    std::vector<std::vector<int16_t>> series(1);
    for (size_t k = 0; k < drawn.size(); ++k) {
      if (k > 0 && drawn[k] < drawn[k - 1]) series.emplace_back();
      series.back().push_back(drawn[k]);
    }
    ASSERT_EQ(series.size(), 2u);
    for (const std::vector<int16_t>& s : series) {
      for (size_t k = 1; k < s.size(); ++k)
        ASSERT_EQ(s[k] - s[k - 1], c.stepsPerFrame == 1 ? 3 : 6);
    }
    if (c.stepsPerFrame == 1) {
      EXPECT_EQ(series[0].front(), 6);
      EXPECT_EQ(series[0].back(), 171);
      EXPECT_EQ(series[1].front(), 5);
      EXPECT_EQ(series[1].back(), 173);
    }
  }
}

}  // namespace
}  // namespace lumo

// The arithmetic of the curve group that needs no screen: the fractal web's fold, landscape and
// projection, the recursive patterns' size stepping and guard, the worm's run table and the
// wriggling mass's moves.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

#include "effects/crystalline/recursive_pattern.h"
#include "effects/fractals/fractal_web.h"
#include "effects/graphic_manipulation/worm_and_wriggling_mass.h"
#include "pc/console.h"

namespace lumo {
namespace {

// ---- Fractal web ----

TEST(FractalWebTest, PowersMultiplyInTheirOwnArithmetic) {
  struct Case {
    int16_t b, n, expected;
  };
  // The products stay in 16 bits: 2^15 wraps to -32768 and 2^16 to 0. A negative exponent gives 1,
  // just as 0 does.
  const Case cases[] = {{2, 0, 1}, {2, -3, 1}, {2, 6, 64}, {3, 3, 27}, {2, 15, -32768}, {2, 16, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.b << "^" << c.n);
    EXPECT_EQ(IntPower(c.b, c.n), c.expected);
  }
  // The displacement ranges of the seven passes come from the real power.
  const int16_t ranges[] = {5556, 3086, 1715, 953, 529, 294, 163};
  for (int16_t p = 1; p <= 7; ++p) {
    SCOPED_TRACE(testing::Message() << "pass " << p);
    // Pass 1 gives 10000 / 1.8 = 5555.6, rounded to 5556; pass 2 gives 10000 / 3.24 = 3086.4,
    // rounded to 3086.
    EXPECT_EQ(Round(10000.0 / RealPower(1.8, p)), ranges[p - 1]);
  }
  EXPECT_EQ(RealPower(1.8, 0), 1.0);
}

// Walks the whole triangle 0 <= j <= i <= n and checks that the fold maps it into a table of n + 1
// rows and half + 1 columns without two points sharing a cell. At n = 8 there are 45 points, so
// nine rows need at least five columns. A shared cell would let one height overwrite another.
TEST(FractalWebTest, FoldKeepsEveryPointOfEveryLevelInItsOwnCell) {
  for (int16_t level = 1; level <= 7; ++level) {
    SCOPED_TRACE(testing::Message() << "level " << level);
    FractalWebState web(level);
    web.SetUpWeb();
    const int16_t n = web.n;
    ASSERT_EQ(n, 1 << level);
    const WebCell top = FoldedCell(n, n, n);
    EXPECT_EQ(top.row, 0);
    EXPECT_EQ(top.column, 1);
    std::set<std::pair<int, int>> used;
    for (int16_t i = 0; i <= n; ++i) {
      for (int16_t j = 0; j <= i; ++j) {
        const WebCell cell = FoldedCell(n, i, j);
        ASSERT_GE(cell.row, 0);
        ASSERT_LE(cell.row, n);
        ASSERT_GE(cell.column, 0);
        ASSERT_LE(cell.column, web.half);
        // Folded points sit above the diagonal, where unfolded points never go.
        if (j > web.half) {
          EXPECT_LT(cell.row, cell.column) << i << "," << j;
        } else {
          EXPECT_GE(cell.row, cell.column) << i << "," << j;
        }
        EXPECT_TRUE(used.insert({cell.row, cell.column}).second) << "shared cell " << i << "," << j;
      }
    }
  }
}

// Reading heightTable directly as well as through GetHeight catches a put and a get that agree
// with each other on the wrong cell. Both points are folded ones: their rows, 0 and 1, lie below
// their columns, 1 and 3.
TEST(FractalWebTest, PutAndGetGoThroughTheFold) {
  FractalWebState web(3);
  web.SetUpWeb();
  web.PutHeight(8, 8, 1234);
  web.PutHeight(7, 6, -55);
  EXPECT_EQ(web.heightTable[0][1], 1234);
  EXPECT_EQ(web.GetHeight(8, 8), 1234);
  EXPECT_EQ(web.heightTable[1][3], -55);
  EXPECT_EQ(web.GetHeight(7, 6), -55);
}

TEST(FractalWebTest, LevelSixDrawsEveryPointOncePerFamily) {
  const int16_t n = 64;
  const std::vector<WebPolyline> polylines = WebPolylines(n);
  // Three families of n + 1 lines: 3 * 65 = 195.
  ASSERT_EQ(polylines.size(), 195u);
  for (int family = 0; family < 3; ++family) {
    SCOPED_TRACE(testing::Message() << "family " << family);
    std::set<std::pair<int, int>> seen;
    size_t points = 0;
    for (int k = 0; k <= n; ++k) {
      // The families lie one after another, so family 1 starts at index 65 and family 2 at 130.
      const WebPolyline& line = polylines[static_cast<size_t>(family * (n + 1) + k)];
      for (const WebGridPoint p : line) {
        EXPECT_LE(p.j, p.i);
        EXPECT_LE(p.i, n);
        seen.insert({p.i, p.j});
        ++points;
      }
    }
    EXPECT_EQ(points, 2145u);
    // The triangle has 65 * 66 / 2 = 2145 points. As many distinct points as points drawn means
    // that none is missed and none repeated within a family.
    EXPECT_EQ(seen.size(), 2145u);
  }
  // One point each: (0, 0) opening the rows, (N, N) ending the columns and the diagonals.
  EXPECT_EQ(polylines[0].size(), 1u);
  EXPECT_EQ(polylines[2 * (n + 1) - 1].size(), 1u);
  EXPECT_EQ(polylines[3 * (n + 1) - 1].size(), 1u);
  // The last diagonal is the corner (n, 0), the one grid point with i - j = n.
  EXPECT_EQ(polylines[3 * (n + 1) - 1][0].i, n);
  EXPECT_EQ(polylines[3 * (n + 1) - 1][0].j, 0);
}

TEST(FractalWebTest, FlatTriangleLandsOnItsScreenCorners) {
  FractalWebState web(4);
  web.SetUpWeb();
  web.SetWebScales();
  struct Case {
    double x, y, z;
    int16_t px, py;
  };
  // The fourth case lies midway between the first two, and so does its pixel: (0 + 492) / 2 = 246
  // and (50 + 318) / 2 = 184. Height moves a point only vertically, upwards when positive: 3000
  // takes y from 184 to 54, and -3000 takes it to 315, one pixel further because of rounding.
  const Case cases[] = {
      {0, 0, 0, 0, 50},       {10000, 0, 0, 492, 318},  {5000, 10000, 0, 633, 146},
      {5000, 0, 0, 246, 184}, {5000, 0, 3000, 246, 54}, {5000, 0, -3000, 246, 315},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "(" << c.x << ", " << c.y << ", " << c.z << ")");
    const PointType p = web.ScreenPoint(c.x, c.y, c.z);
    EXPECT_EQ(p.x, c.px);
    EXPECT_EQ(p.y, c.py);
  }
}

// The pass and edge that created grid point (i, j), and the two ends it was displaced from.
struct Origin {
  // Stays 0 for the three corners, which no pass creates.
  int pass = 0;
  WebGridPoint a, b;
};
// Finds the first pass whose grid holds the point, halving the spacing h each time, and takes as
// ends the two neighbours at distance h along the edge it split. With n = 8, point (5, 2) is off
// the grids of spacing 4 and 2; pass 3 has h = 1, and as j is a multiple of 2 the ends are (4, 2)
// and (6, 2).
Origin OriginOf(int16_t n, int16_t i, int16_t j) {
  Origin origin;
  for (int p = 1; (n >> p) >= 1; ++p) {
    const int h = n >> p;
    const int s = 2 * h;
    // Skips a pass whose grid does not reach the point yet, and a point that already lies on the
    // coarser grid of spacing s, as the corners do in every pass.
    if (i % h != 0 || j % h != 0 || (i % s == 0 && j % s == 0)) continue;
    origin.pass = p;
    const auto at = [](int x, int y) { return WebGridPoint{int16_t(x), int16_t(y)}; };
    if (j % s == 0) {
      origin.a = at(i - h, j), origin.b = at(i + h, j);
    } else if (i % s == 0) {
      origin.a = at(i, j - h), origin.b = at(i, j + h);
    } else {
      // Both coordinates are odd multiples of h here, so the edge is a diagonal: with n = 2, point
      // (1, 1) lies between (0, 0) and (2, 2).
      origin.a = at(i - h, j - h), origin.b = at(i + h, j + h);
    }
    return origin;
  }
  return origin;
}

TEST(FractalWebTest, EveryPointIsDisplacedFromTheMeanOfItsEdge) {
  // The fixed seed makes a failure repeatable; the bounds below depend on the pass, not on the
  // seed.
  SetRandSeed(20240611);
  for (int16_t level = 1; level <= 7; ++level) {
    SCOPED_TRACE(testing::Message() << "level " << level);
    FractalWebState web(level);
    web.SetUpWeb();
    web.BuildLandscape();
    const int16_t n = web.n;
    EXPECT_EQ(web.GetHeight(0, 0), 0);
    EXPECT_EQ(web.GetHeight(n, 0), 0);
    EXPECT_EQ(web.GetHeight(n, n), 0);
    for (int16_t i = 0; i <= n; ++i) {
      for (int16_t j = 0; j <= i; ++j) {
        const Origin origin = OriginOf(n, i, j);
        if (origin.pass == 0) continue;  // a corner
        const int range = Round(10000.0 / RealPower(1.8, static_cast<int16_t>(origin.pass)));
        // Integer division drops the fraction toward zero, so a sum of -3 gives a mean of -1. A
        // floating-point mean could shift the offset by one and break the exact bounds.
        const int mean =
            (web.GetHeight(origin.a.i, origin.a.j) + web.GetHeight(origin.b.i, origin.b.j)) / 2;
        const int offset = web.GetHeight(i, j) - mean;
        ASSERT_GE(offset, -(range / 4)) << i << "," << j;
        // The offset is a random number from 0 to range / 2 - 1, less range / 4. In pass 1, with
        // range 5556, that is -1389 to 1388; in pass 3, with 1715, it is -428 to 428.
        ASSERT_LE(offset, range / 2 - 1 - range / 4) << i << "," << j;
      }
    }
  }
}

TEST(FractalWebTest, LevelOneTakesItsNumbersColumnsRowsDiagonals) {
  SetRandSeed(777);
  // Draws the three numbers in advance, then seeds again so that the landscape receives the same
  // ones. 2778 and 1389 are half and a quarter of the first pass's range, 5556.
  const int r1 = Random(2778), r2 = Random(2778), r3 = Random(2778);
  SetRandSeed(777);
  FractalWebState web(1);
  web.SetUpWeb();
  web.BuildLandscape();
  // At level 1 the midpoints lie between corners of height 0, so each height is its bare offset.
  // The order of these checks pins the order in which the points consume random numbers; changing
  // it would change every landscape drawn from a given seed.
  EXPECT_EQ(web.GetHeight(1, 0), r1 - 1389);
  EXPECT_EQ(web.GetHeight(2, 1), r2 - 1389);
  EXPECT_EQ(web.GetHeight(1, 1), r3 - 1389);
}

// ---- Recursive patterns ----

// The sizes a running size takes frame after frame, with `stepsPerFrame` advances a frame.
std::vector<int16_t> SizesPerFrame(int16_t size, int16_t step, int16_t max, int frames,
                                   int stepsPerFrame = 1, int which = 0) {
  std::vector<int16_t> sizes;
  for (int frame = 0; frame < frames; ++frame) {
    for (int k = 0; k < stepsPerFrame; ++k) {
      // The size is noted before the advance numbered `which`, as when several figures in a frame
      // share one running size. From size 1 with step 3 and two advances a frame, which = 0 gives
      // 1, 7 and which = 1 gives 4, 10, as long as no turn comes between.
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
  // The limits themselves are refused: from y 174 a size of 173 reaches row 1 and passes, while
  // 174 reaches row 0 and fails. A size equal to the minimum fails too. The extreme cases would
  // wrap in 16 bits, 319 + 32767 to -32450 and -32000 - 2000 to 31536, so the guard has to compare
  // wider values.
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
  // 20000 frames leave over 2100 after the first 160, more than six full swings of 318 frames
  // between 160 and 1.
  const std::vector<int16_t> sizes =
      SizesPerFrame(row.diamondSize, row.diamondStep, row.diamondMax, 20000);
  size_t first160 = 0;
  while (sizes[first160] != 160) ++first160;
  // The size is 11 at frame 0 and grows by 11, so at frame 17887 it has counted 17888 * 11 =
  // 196768. Less three wraps of 65536 that is exactly 160, the first time the running size equals
  // the maximum and can turn.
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
  // 160 - 12 + 1 = 149, so no size between the two ends is left out.
  EXPECT_EQ(drawn.size(), 149u);
  // Before it the first series steps by 11 from 22 to 165; 176 is past the screen.
  for (size_t frame = 0; frame < 16; ++frame) {
    // Frame 0 has size 11, which is not above the minimum; frame 14 has 165 and frame 15 has 176,
    // too tall for the central point.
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
    // Run 12 keeps a size of its own for the diamonds. Its squares and circles take turns on the
    // shape size, hence two advances a frame, with the circles reading it after the first.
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
    // With one advance a frame the size starts at 3 and is 3 + 3f at frame f. The last one drawn,
    // 173, comes at 3 + 3 * 21902 - 65536, so at frame 21902. Two advances a frame reach the same
    // place in half the frames.
    EXPECT_LT(lastDrawn, c.lastFrameBelow);
    EXPECT_GT(lastDrawn, c.lastFrameBelow - 1000);
    // Two series of sizes stepping by 3 show, one before the wrap and one after.
    ASSERT_FALSE(drawn.empty());
    std::vector<std::vector<int16_t>> series(1);
    for (size_t k = 0; k < drawn.size(); ++k) {
      // Sizes only grow within a series, so a drop marks the wrap: 171 is followed by 5. The
      // refused sizes in between never entered `drawn`.
      if (k > 0 && drawn[k] < drawn[k - 1]) series.emplace_back();
      series.back().push_back(drawn[k]);
    }
    ASSERT_EQ(series.size(), 2u);
    for (const std::vector<int16_t>& s : series) {
      for (size_t k = 1; k < s.size(); ++k)
        ASSERT_EQ(s[k] - s[k - 1], c.stepsPerFrame == 1 ? 3 : 6);
    }
    // With two advances a frame, each figure sees every other size, and its end values depend on
    // which advance it follows; the exact ends are checked for the single-step runs only.
    if (c.stepsPerFrame == 1) {
      EXPECT_EQ(series[0].front(), 6);
      EXPECT_EQ(series[0].back(), 171);
      EXPECT_EQ(series[1].front(), 5);
      EXPECT_EQ(series[1].back(), 173);
    }
  }
}

// ---- Worm ----

TEST(WormTest, RunIsChosenByTheFirstMatchingRegion) {
  struct Case {
    int16_t x, y, d;
    int16_t steps;
    uint16_t firstRadius;
  };
  // The pairs 610/609 and 320/319 fix the right and bottom borders, and 29/30 the left and top
  // ones. Corners win over sides: (610, 320) takes 83 steps, not the 67 of the right side or the
  // 80 of the bottom. In the middle d picks among three runs of 15 steps, which only the first
  // radius, 10, 6 or 11, tells apart.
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
      // The ranges are exclusive, so the farthest offset is one less on each axis, and both at
      // once give the longest reach.
      const double reach = std::hypot(circle->xRange - 1, circle->yRange - 1);
      EXPECT_LT(reach, circle->radius + 5) << "run of " << run->steps;
      // Backs the 5 used in the line above: two circles overlap when their centres are closer than
      // the sum of their radii, and the next circle is never smaller than this.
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
  // The mixed cases fix the order of the tests. At (10, 345) y goes to 343, the left side's step
  // of -2, not to the bottom's 339; at (635, 10) y goes to 8, the right side's step, where the top
  // would leave it at 10. The last three start on the innermost border values and must still move
  // by v: y 339 goes three down to 342.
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
    // Angles count as radians: sin(44) = 0.018 rounds to 0, so v 2 moves x by 2 and leaves y
    // alone. For angle 200 the cosine 0.487 / 0.9 = 0.54 rounds to 1, and the sine rounds to -1,
    // giving (302, 98).
    const PointType moved = WriggleMove({c.x, c.y}, c.a, c.v);
    EXPECT_EQ(moved.x, c.toX);
    EXPECT_EQ(moved.y, c.toY);
  }
}

// From y 345 the point must reach 339, two repetitions of three, whatever the angle and v. Since
// 339 already counts as inside, one move is enough to leave the bottom band, and no angle can hold
// the point there.
TEST(WrigglingMassTest, BelowTheBottomBandThePointClimbsThreeARepetition) {
  for (int16_t a = 30; a <= 379; ++a) {
    for (uint16_t v = 0; v < 4; ++v) {
      ASSERT_EQ(WriggleMove({300, 345}, a, v).y, 339) << "angle " << a;
    }
  }
}

}  // namespace
}  // namespace lumo

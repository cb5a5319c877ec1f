// The arithmetic of the fractal web that needs no screen: the powers, the fold of the height table,
// the polylines that draw the web, the projection and the landscape built by displacement.
#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

#include "effects/fractals/fractal_web.h"
#include "pc/console.h"

namespace lumo {
namespace {

TEST(FractalWebTest, PowersMultiplyInTheirOwnArithmetic) {
  struct Case {
    int16_t b, n, expected;
  };
  // The result stays in 16 bits: 2^15 = 32768 wraps to -32768, and 2^16 loses its only set bit and
  // gives 0. An exponent of zero or below gives 1, so 2^-3 is 1 and not a fraction.
  const Case cases[] = {{2, 0, 1}, {2, -3, 1}, {2, 6, 64}, {3, 3, 27}, {2, 15, -32768}, {2, 16, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.b << "^" << c.n);
    EXPECT_EQ(IntPower(c.b, c.n), c.expected);
  }
  // The displacement ranges of the seven passes come from the real power.
  const int16_t ranges[] = {5556, 3086, 1715, 953, 529, 294, 163};
  for (int16_t p = 1; p <= 7; ++p) {
    SCOPED_TRACE(testing::Message() << "pass " << p);
    EXPECT_EQ(Round(10000.0 / RealPower(1.8, p)), ranges[p - 1]);
  }
  EXPECT_EQ(RealPower(1.8, 0), 1.0);
}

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
    // Two points folded into one cell would overwrite each other's height, so an insert that finds
    // its cell already taken fails the test.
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

TEST(FractalWebTest, PutAndGetGoThroughTheFold) {
  FractalWebState web(3);
  web.SetUpWeb();
  web.PutHeight(8, 8, 1234);
  // Both points have j above half of 8, so both are folded. The cells checked below fit row n - i
  // and column n + 1 - j: (7, 6) goes to row 1, column 3.
  web.PutHeight(7, 6, -55);
  EXPECT_EQ(web.heightTable[0][1], 1234);
  EXPECT_EQ(web.GetHeight(8, 8), 1234);
  EXPECT_EQ(web.heightTable[1][3], -55);
  EXPECT_EQ(web.GetHeight(7, 6), -55);
}

TEST(FractalWebTest, LevelSixDrawsEveryPointOncePerFamily) {
  const int16_t n = 64;
  const std::vector<WebPolyline> polylines = WebPolylines(n);
  // Three families of n + 1 lines each: 3 * 65 = 195, stored one family after another.
  ASSERT_EQ(polylines.size(), 195u);
  for (int family = 0; family < 3; ++family) {
    SCOPED_TRACE(testing::Message() << "family " << family);
    std::set<std::pair<int, int>> seen;
    size_t points = 0;
    for (int k = 0; k <= n; ++k) {
      const WebPolyline& line = polylines[static_cast<size_t>(family * (n + 1) + k)];
      for (const WebGridPoint p : line) {
        EXPECT_LE(p.j, p.i);
        EXPECT_LE(p.i, n);
        seen.insert({p.i, p.j});
        ++points;
      }
    }
    // The triangle holds 65 * 66 / 2 = 2145 points. The count and the set size must both match it:
    // a repeated point would raise only the count, a missed one would lower the set.
    EXPECT_EQ(points, 2145u);
    EXPECT_EQ(seen.size(), 2145u);
  }
  // One point each: (0, 0) opening the rows, (N, N) ending the columns and the diagonals.
  EXPECT_EQ(polylines[0].size(), 1u);
  EXPECT_EQ(polylines[2 * (n + 1) - 1].size(), 1u);
  EXPECT_EQ(polylines[3 * (n + 1) - 1].size(), 1u);
  // The last diagonal is the single corner (64, 0), where i - j is largest.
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
  // Positive z moves a point up the screen, towards smaller y: at (5000, 0) a height of 3000 takes
  // y from 184 to 54, while x stays at 246.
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
  int pass = 0;
  WebGridPoint a, b;
};
Origin OriginOf(int16_t n, int16_t i, int16_t j) {
  Origin origin;
  for (int p = 1; (n >> p) >= 1; ++p) {
    const int h = n >> p;
    const int s = 2 * h;
    // A point belongs to the pass where it lies on the grid of spacing h but not yet on the
    // coarser one of spacing s. With n = 8, (6, 4) fails h = 4 and matches h = 2, so it is from
    // pass 2, between (4, 4) and (8, 4).
    if (i % h != 0 || j % h != 0 || (i % s == 0 && j % s == 0)) continue;
    origin.pass = p;
    const auto at = [](int x, int y) { return WebGridPoint{int16_t(x), int16_t(y)}; };
    if (j % s == 0) {
      origin.a = at(i - h, j), origin.b = at(i + h, j);
    } else if (i % s == 0) {
      origin.a = at(i, j - h), origin.b = at(i, j + h);
    } else {
      origin.a = at(i - h, j - h), origin.b = at(i + h, j + h);
    }
    return origin;
  }
  // Only the three corners get here, since they lie on the coarser grid in every pass; their pass
  // stays 0.
  return origin;
}

TEST(FractalWebTest, EveryPointIsDisplacedFromTheMeanOfItsEdge) {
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
        const int mean =
            (web.GetHeight(origin.a.i, origin.a.j) + web.GetHeight(origin.b.i, origin.b.j)) / 2;
        const int offset = web.GetHeight(i, j) - mean;
        // The bounds are those of a draw from 0 to range / 2 - 1, less range / 4. In pass 1 the
        // range 5556 allows -1389 to 1388.
        ASSERT_GE(offset, -(range / 4)) << i << "," << j;
        ASSERT_LE(offset, range / 2 - 1 - range / 4) << i << "," << j;
      }
    }
  }
}

TEST(FractalWebTest, LevelOneTakesItsNumbersColumnsRowsDiagonals) {
  SetRandSeed(777);
  // These draws are replayed by setting the same seed again before the build. The limit 2778 is
  // half of the first range, 5556, and 1389 is a quarter of it. The corners are 0, so each height
  // is just its draw less 1389, which exposes the order in which the edges are visited.
  const int r1 = Random(2778), r2 = Random(2778), r3 = Random(2778);
  SetRandSeed(777);
  FractalWebState web(1);
  web.SetUpWeb();
  web.BuildLandscape();
  EXPECT_EQ(web.GetHeight(1, 0), r1 - 1389);
  EXPECT_EQ(web.GetHeight(2, 1), r2 - 1389);
  EXPECT_EQ(web.GetHeight(1, 1), r3 - 1389);
}

}  // namespace
}  // namespace lumo

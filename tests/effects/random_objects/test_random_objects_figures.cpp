// The figures the random-object group builds its effects from: rounded rectangles, polygon
// vertices, cuspids and scribbles, drawn on the headless machine and checked pixel by pixel or
// against hand-worked vertex positions.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "effects/common/rounded_rectangle.h"
#include "effects/random_objects/figures.h"
#include "kernel/graphics.h"
#include "tests/support/show_harness.h"

namespace lumo {
namespace {

using testing::ShowHarness;
using testing::Snapshot;

// Runs `draw` on a freshly started full-screen graphics page and returns the page afterwards.
Snapshot DrawOnCleanScreen(const std::function<void()>& draw) {
  Snapshot after;
  ShowHarness harness;
  harness.Run([&] {
    ClearDevice();
    draw();
    after = ShowHarness::Screen();
  });
  return after;
}

std::vector<PointType> LitPixels(const Snapshot& frame) {
  std::vector<PointType> lit;
  for (int y = 0; y < frame.height; ++y) {
    for (int x = 0; x < frame.width; ++x) {
      if (frame.PixelAt(x, y) != 0)
        lit.push_back({static_cast<int16_t>(x), static_cast<int16_t>(y)});
    }
  }
  return lit;
}

// Whether a pixel within one row of (x, y) in that column is lit; line stepping may put a chord's
// middle on either side of the exact value.
bool AnyLitNear(const Snapshot& frame, int x, int y) {
  for (int dy = -1; dy <= 1; ++dy) {
    if (frame.PixelAt(x, y + dy) != 0) return true;
  }
  return false;
}

bool SamePixels(const Snapshot& a, const Snapshot& b) {
  return a.pixels == b.pixels;
}

struct RectangleCase {
  int16_t x, y, w, h;
};

TEST(RoundedRectangleTest, ZeroRadiusIsAPlainRectangle) {
  const RectangleCase cases[] = {
      {10, 10, 40, 20}, {100, 50, -30, 25}, {200, 200, 60, -40}, {300, 100, 0, 0}, {5, 300, 1, 1}};
  for (const RectangleCase& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << "x " << c.x << " y " << c.y << " w " << c.w << " h " << c.h);
    const Snapshot rounded = DrawOnCleanScreen([&] {
      SetColor(15);
      RoundedRectangle(c.x, c.y, c.w, c.h, 0);
    });
    const Snapshot plain = DrawOnCleanScreen([&] {
      SetColor(15);
      Rectangle(c.x, c.y, static_cast<int16_t>(c.x + c.w), static_cast<int16_t>(c.y + c.h));
    });
    EXPECT_TRUE(SamePixels(rounded, plain));
  }
}

// The sides join the corner arcs where the kernel says they end, so the outline is closed: a flood
// fill from inside stays inside and reaches into every corner.
TEST(RoundedRectangleTest, OutlineIsClosedForEveryRadius) {
  const int16_t radii[] = {1, 2, 8, 20, 29};
  for (int16_t r : radii) {
    SCOPED_TRACE(::testing::Message() << "radius " << r);
    const Snapshot frame = DrawOnCleanScreen([&] {
      SetColor(14);
      RoundedRectangle(100, 100, 80, 60, r);
      SetFillStyle(kSolidFill, 2);
      FloodFill(140, 130, 14);
    });
    EXPECT_EQ(frame.PixelAt(140, 130), 2);
    EXPECT_EQ(frame.PixelAt(101 + r / 2, 130), 2);  // inside the left side, below the corner
    EXPECT_EQ(frame.PixelAt(99, 99), 0);
    EXPECT_EQ(frame.PixelAt(90, 130), 0);
    EXPECT_EQ(frame.PixelAt(190, 130), 0);
    EXPECT_EQ(frame.PixelAt(140, 170), 0);
    // Outside the rounded corner but inside the square one: the fill must not get there.
    if (r >= 8) {
      EXPECT_EQ(frame.PixelAt(101, 101), 0);
    }
  }
}

// A radius larger than the sides folds the outline; the figure must still stay near its box.
TEST(RoundedRectangleTest, OversizedRadiusStaysNearItsBox) {
  const Snapshot frame = DrawOnCleanScreen([] {
    SetColor(15);
    RoundedRectangle(300, 150, 20, 10, 64);
  });
  const std::vector<PointType> lit = LitPixels(frame);
  ASSERT_FALSE(lit.empty());
  for (const PointType& p : lit) {
    EXPECT_GE(p.x, 300 - 64 - 1);
    EXPECT_LE(p.x, 320 + 64 + 1);
  }
}

struct RegularCase {
  int16_t n;
  int count;
  std::vector<PointType> firstAndLast;  // vertex 1 and vertex n
};

TEST(RegularPolygonTest, VerticesStepByWholeDegrees) {
  // Centre (100, 100), radius 50. Sizes that do not divide 360 stop short of it: 7 sides end at
  // 357 degrees, 11 at 352.
  const RegularCase cases[] = {
      {3, 3, {{75, 143}, {150, 100}}},
      {7, 7, {{131, 139}, {150, 97}}},
      {11, 11, {{142, 126}, {150, 93}}},
  };
  for (const RegularCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.n << " sides");
    const auto polygon = RegularPolygonVertices(100, 100, 50, c.n);
    ASSERT_EQ(polygon.count, c.count);
    EXPECT_EQ(polygon.points[0].x, c.firstAndLast[0].x);
    EXPECT_EQ(polygon.points[0].y, c.firstAndLast[0].y);
    EXPECT_EQ(polygon.points[static_cast<size_t>(c.n - 1)].x, c.firstAndLast[1].x);
    EXPECT_EQ(polygon.points[static_cast<size_t>(c.n - 1)].y, c.firstAndLast[1].y);
  }
  const auto triangle = RegularPolygonVertices(100, 100, 50, 3);
  EXPECT_EQ(triangle.points[1].x, 75);  // 240 degrees
  EXPECT_EQ(triangle.points[1].y, 57);
}

// With an odd radius the vertices at 60-degree multiples fall exactly on half a pixel in x. They
// round to even; a cosine taken in double precision is a hair off and pushes some of them over.
TEST(RegularPolygonTest, HalfPixelVerticesRoundToEven) {
  struct HalfCase {
    int16_t cx, radius, n;
    int vertex;  // 1-based
    int16_t x;
  };
  const HalfCase cases[] = {
      {14, 11, 3, 1, 8},     // 120 degrees: 8.5
      {15, 11, 3, 2, 10},    // 240 degrees: 9.5
      {14, 11, 3, 2, 8},     //
      {100, 13, 6, 1, 106},  // 60 degrees: 106.5
      {101, 13, 6, 5, 108},  // 300 degrees: 107.5
      {200, 21, 9, 3, 190},  // 120 degrees: 189.5
  };
  for (const HalfCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << "centre x " << c.cx << ", radius " << c.radius << ", "
                                      << c.n << " sides, vertex " << c.vertex);
    const auto polygon = RegularPolygonVertices(c.cx, 100, c.radius, c.n);
    ASSERT_EQ(polygon.count, c.n);
    EXPECT_EQ(polygon.points[static_cast<size_t>(c.vertex - 1)].x, c.x);
  }
}

TEST(RegularPolygonTest, SizesBeyondItsStorageDrawNothing) {
  for (int16_t n : {int16_t{0}, int16_t{-3}, int16_t{12}}) {
    SCOPED_TRACE(::testing::Message() << n << " sides");
    EXPECT_EQ(RegularPolygonVertices(100, 100, 50, n).count, 0);
  }
}

struct TwistedCase {
  int16_t form;
  int16_t n;
  uint16_t draw;  // what every Random(360) answers
  int expectedDraws;
  int expectedCount;
};

TEST(TwistedPolygonTest, WalksToTheEndButKeepsOnlyItsOwnPoints) {
  const TwistedCase cases[] = {
      {1, 8, 0, 61, 8},   // smallest step 50 div 8 = 6: sixty-one vertices, eight kept
      {2, 8, 0, 61, 8},   //
      {1, 8, 359, 8, 8},  // largest step 51: exactly eight
      {1, 3, 359, 3, 3},  // 136, 272, 408
      {1, 3, 0, 23, 3},   // step 16
      {1, 12, 0, 91, 8},  // more points asked than stored: only the stored ones
  };
  for (const TwistedCase& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << "form " << c.form << ", " << c.n << " points, draws " << c.draw);
    int draws = 0;
    const auto polygon = TwistedPolygonVertices(c.form, 100, 60, 20, c.n, [&] {
      ++draws;
      return c.draw;
    });
    EXPECT_EQ(draws, c.expectedDraws);
    EXPECT_EQ(polygon.count, c.expectedCount);
  }
}

TEST(TwistedPolygonTest, SmallestStepVertices) {
  // Angles 6, 12, ... 48 taken as radians plus half a degree; form 2 mirrors form 1 through the
  // centre (100, 60).
  const std::vector<PointType> form1 = {{95, 79}, {89, 77}, {85, 73}, {82, 69},
                                        {80, 63}, {80, 58}, {82, 52}, {85, 47}};
  const std::vector<PointType> form2 = {{105, 41}, {111, 43}, {115, 47}, {118, 51},
                                        {120, 57}, {120, 62}, {118, 68}, {115, 73}};
  for (int16_t form : {int16_t{1}, int16_t{2}}) {
    SCOPED_TRACE(::testing::Message() << "form " << form);
    const auto polygon = TwistedPolygonVertices(form, 100, 60, 20, 8, [] { return uint16_t{0}; });
    const std::vector<PointType>& expected = form == 1 ? form1 : form2;
    ASSERT_EQ(polygon.count, 8);
    for (size_t i = 0; i < expected.size(); ++i) {
      SCOPED_TRACE(::testing::Message() << "vertex " << i + 1);
      EXPECT_EQ(polygon.points[i].x, expected[i].x);
      EXPECT_EQ(polygon.points[i].y, expected[i].y);
    }
  }
}

struct CuspidCase {
  int16_t r;
  int below;  // the lower point's distance under the anchor
  bool encased;
};

TEST(CuspidTest, PointsMeetAboveAndBelowTheAnchor) {
  const CuspidCase cases[] = {{24, 14, false}, {24, 14, true}, {73, 38, false}, {73, 38, true}};
  for (const CuspidCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << "radius " << c.r << (c.encased ? " encased" : " plain"));
    const int16_t x = 320;
    const int16_t y = 170;
    const Snapshot frame = DrawOnCleanScreen([&] { DrawCuspid(x, y, c.r, 12, c.encased); });
    EXPECT_EQ(frame.PixelAt(x, y - c.r), 12);
    EXPECT_EQ(frame.PixelAt(x, y + c.below), 12);
    EXPECT_EQ(frame.PixelAt(x, y), 0);
    // Halfway along the chord of the upper-left arc, well off the arc itself.
    const int chordX = x - c.r / 2;
    const int chordY = (y - c.r) + (c.r * 7750 / 10000) / 2;
    EXPECT_EQ(AnyLitNear(frame, chordX, chordY), c.encased);
  }
}

TEST(ScribbleTest, AnchorAtTheLeftEdgeCollapsesOntoTheOrigin) {
  // With x = 0 both p and q are 0: four of the five lines meet at (0, 0).
  const Snapshot frame = DrawOnCleanScreen([] { DrawScribble(0, 40, 100, 9); });
  EXPECT_EQ(frame.PixelAt(0, 0), 9);
  EXPECT_EQ(frame.PixelAt(50, 0), 9);   // Line(m, p, p, q) runs along the top row to the origin
  EXPECT_EQ(frame.PixelAt(50, 40), 9);  // the first line, along y = 40
  EXPECT_EQ(frame.PixelAt(0, 20), 9);   // Line(q, q, x, y) back down the left edge
}

TEST(DiamondTest, LeavesTheCurrentPositionAtItsFirstCorner) {
  int16_t endX = 0;
  int16_t endY = 0;
  const Snapshot frame = DrawOnCleanScreen([&] {
    DrawDiamond(200, 100, 20, 3);
    endX = GetX();
    endY = GetY();
  });
  EXPECT_EQ(endX, 220);
  EXPECT_EQ(endY, 100);
  for (const PointType& corner :
       std::vector<PointType>{{220, 100}, {200, 120}, {180, 100}, {200, 80}}) {
    EXPECT_EQ(frame.PixelAt(corner.x, corner.y), 3);
  }
  EXPECT_EQ(frame.PixelAt(200, 100), 0);
}

}  // namespace
}  // namespace lumo

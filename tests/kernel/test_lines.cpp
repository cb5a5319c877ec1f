// Lines and the outlines made of them: end points, symmetry, clipping, styles, thickness, XOR.
#include <random>

#include "tests/kernel/graphics_fixture.h"

namespace lumo::testing {
namespace {

// Draws lines and outlines, reads the lit pixels back from the page and compares them with exact
// sets, counts or a second drawing of the same shape. Style, width, write mode and viewport stay
// in force between kernel calls, so tests that loop set what they vary again and clear or restore
// the page each round. Segment ends are inclusive, which is why lengths below are a difference
// plus one.
struct Segment {
  int16_t x1, y1, x2, y2;
};

// Covers a single point, both axes, both diagonals, shallow and steep slopes, and the screen's
// corners.
const Segment kSegments[] = {
    {10, 10, 10, 10}, {10, 10, 60, 10},   {10, 10, 10, 90},   {10, 10, 60, 60},
    {60, 10, 10, 60}, {5, 100, 300, 140}, {300, 5, 290, 300}, {0, 0, 639, 349},
    {639, 0, 0, 349}, {20, 20, 25, 22},   {100, 100, 97, 90},
};

class LineTest : public KernelTest {};

TEST_F(LineTest, LightsBothEndsOnePixelPerMajorStepAndIsTheSameEitherWay) {
  for (const Segment& s : kSegments) {
    SCOPED_TRACE(::testing::Message() << s.x1 << "," << s.y1 << " -> " << s.x2 << "," << s.y2);
    ClearDevice();
    Line(s.x1, s.y1, s.x2, s.y2);
    const PixelSet forward = Lit();
    ClearDevice();
    Line(s.x2, s.y2, s.x1, s.y1);
    EXPECT_EQ(Lit(), forward);
    EXPECT_TRUE(forward.count({s.x1, s.y1}));
    EXPECT_TRUE(forward.count({s.x2, s.y2}));
    // One pixel for each step along the longer axis, ends included: (5,100) to (300,140) gives
    // max(295, 40) + 1 = 296, and the single point gives 1.
    const int steps = std::max(std::abs(s.x2 - s.x1), std::abs(s.y2 - s.y1)) + 1;
    EXPECT_EQ(forward.size(), static_cast<size_t>(steps));
  }
}

TEST_F(LineTest, SteppingRoundsTheMinorCoordinate) {
  // The exact rows are 0, 0.4, 0.8, 1.2, 1.6 and 2, which round to 0, 0, 1, 1, 2, 2.
  Line(0, 0, 5, 2);
  EXPECT_EQ(Lit(), (PixelSet{{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}, {5, 2}}));
}

// Clipping must change neither which pixels a line lights nor where its pattern falls.
TEST_F(LineTest, ClippedLinesAgreeWithUnclippedOnesInsideTheViewport) {
  // A fixed seed keeps the segments the same from run to run, so a failure can be repeated. The
  // ranges reach 200 pixels past the screen, which makes many lines enter or leave the viewport
  // partway.
  std::mt19937 random(20240501);
  std::uniform_int_distribution<int> x(-200, 840), y(-200, 550);
  const int vx1 = 100, vy1 = 60, vx2 = 400, vy2 = 250;
  for (uint16_t style : {kSolidLine, kDottedLine, kDashedLine}) {
    for (uint16_t thickness : {kNormalWidth, kThickWidth}) {
      for (int i = 0; i < 25; ++i) {
        // Braces evaluate their elements from left to right, so the order of the four random draws
        // is fixed; function arguments would not promise that.
        const Segment s{static_cast<int16_t>(x(random)), static_cast<int16_t>(y(random)),
                        static_cast<int16_t>(x(random)), static_cast<int16_t>(y(random))};
        SCOPED_TRACE(::testing::Message() << "style " << style << " thickness " << thickness << ": "
                                          << s.x1 << "," << s.y1 << " -> " << s.x2 << "," << s.y2);
        SetLineStyle(style, 0, thickness);
        // The previous round left the small viewport in force, which would clip the reference
        // drawing.
        SetViewPort(0, 0, 639, 349, true);
        ClearDevice();
        Line(s.x1, s.y1, s.x2, s.y2);
        const PixelSet whole = Inside(Lit(), vx1, vy1, vx2, vy2);
        ClearDevice();
        SetViewPort(vx1, vy1, vx2, vy2, true);
        // Subtracting the viewport's corner puts the line at the same screen position as before. A
        // pattern restarted at the clipped edge instead of the true first end would differ here.
        Line(static_cast<int16_t>(s.x1 - vx1), static_cast<int16_t>(s.y1 - vy1),
             static_cast<int16_t>(s.x2 - vx1), static_cast<int16_t>(s.y2 - vy1));
        ASSERT_EQ(Lit(), whole);
      }
    }
  }
}

TEST_F(LineTest, ClipOffStillStopsAtTheScreenEdge) {
  SetViewPort(100, 100, 200, 200, false);
  // The right end lies at 100 + 32767 = 32867 on the screen, more than 16 bits hold, so the offset
  // must be added in a wider type.
  Line(-32768, 0, 32767, 0);  // row 100 of the screen, far past both edges
  const PixelSet lit = Lit();
  EXPECT_EQ(lit.size(), 640u);
  EXPECT_TRUE(lit.count({0, 100}));
  EXPECT_TRUE(lit.count({639, 100}));
}

TEST_F(LineTest, StylesFollowTheirMaskFromTheFirstEnd) {
  struct Case {
    uint16_t style;
    uint16_t pattern;
  };
  for (const Case c : {Case{kDottedLine, 0}, Case{kCentreLine, 0}, Case{kDashedLine, 0},
                       Case{kUserLine, 0x8001}, Case{kUserLine, 0xA5F0}}) {
    SCOPED_TRACE(::testing::Message() << "style " << c.style << " pattern " << c.pattern);
    ClearDevice();
    SetLineStyle(c.style, c.pattern, kNormalWidth);
    LineSettingsType settings;
    GetLineSettings(settings);
    EXPECT_EQ(settings.lineStyle, c.style);
    // Columns 10 to 41 are 32 pixels, two full runs of a 16-bit mask. The first pixel is read into
    // the top bit, so 0x8001 lights columns 10 and 25, then 26 and 41.
    Line(10, 10, 41, 10);
    uint16_t mask = 0;
    for (int x = 10; x < 26; ++x) mask = static_cast<uint16_t>((mask << 1) | (At(x, 10) ? 1 : 0));
    uint16_t repeat = 0;
    for (int x = 26; x < 42; ++x)
      repeat = static_cast<uint16_t>((repeat << 1) | (At(x, 10) ? 1 : 0));
    EXPECT_EQ(mask, repeat);
    if (c.style == kUserLine) {
      EXPECT_EQ(mask, c.pattern);
    }
    // A patterned style must have both gaps and dots; a solid or an empty line would pass the
    // repeat check above.
    EXPECT_NE(mask, 0xFFFF);
    EXPECT_NE(mask, 0);
  }
}

TEST_F(LineTest, ThickLinesLightTheNeighboursAcrossTheMinorAxis) {
  SetLineStyle(kSolidLine, 0, kThickWidth);
  Line(10, 10, 20, 12);
  for (int x = 10; x <= 20; ++x) {
    int column = 0;
    for (int y = 0; y < 30; ++y) column += At(x, y) ? 1 : 0;
    EXPECT_EQ(column, 3) << "column " << x;
  }
  ClearDevice();
  Line(50, 10, 50, 20);
  // Eleven rows, each three columns wide. On a steep line the extra pixels lie to the sides, not
  // above and below.
  EXPECT_EQ(Lit().size(), 33u);
}

TEST_F(LineTest, RefusedStylesAndWidthsKeepTheStyleInForce) {
  SetLineStyle(kDashedLine, 0, kThickWidth);
  ASSERT_EQ(GraphResult(), kGraphOk);
  struct Case {
    uint16_t style, thickness;
  };
  // One bad argument refuses the whole call. Both settings are read back, so a call that applied
  // just its valid half would show.
  for (const Case c : {Case{kSolidLine, 0}, Case{kSolidLine, 2}, Case{5, 1}, Case{kSolidLine, 4}}) {
    SCOPED_TRACE(::testing::Message() << "style " << c.style << " thickness " << c.thickness);
    SetLineStyle(c.style, 0, c.thickness);
    EXPECT_EQ(GraphResult(), kGraphError);
    EXPECT_EQ(GraphResult(), kGraphOk);  // read once, then cleared
    LineSettingsType settings;
    GetLineSettings(settings);
    EXPECT_EQ(settings.lineStyle, kDashedLine);
    EXPECT_EQ(settings.thickness, kThickWidth);
  }
}

TEST_F(LineTest, XorTogglesEachPixelOfOneCallOnce) {
  SetFillStyle(kInterleaveFill, 5);
  // The patterned ground holds colours 0 and 5, which XOR with 15 turns into 15 and 10, so toggles
  // are checked over more than a blank page.
  Bar(0, 0, 639, 349);
  const std::vector<uint8_t> ground = Page();
  SetWriteMode(kXorMode);
  SetColor(15);
  struct Case {
    const char* name;
    void (*draw)();
  };
  const Case cases[] = {
      {"line", [] { Line(10, 10, 200, 77); }},
      {"rectangle", [] { Rectangle(30, 40, 130, 90); }},
      {"reversed rectangle", [] { Rectangle(130, 90, 30, 40); }},
      {"one-pixel-wide rectangle", [] { Rectangle(50, 40, 50, 90); }},
      {"closed polygon",
       [] {
         // The last point repeats the first. Joints belong to two sides, so drawing each side in
         // full would toggle them back to the ground.
         const PointType points[] = {{10, 10}, {100, 30}, {40, 90}, {10, 10}};
         DrawPoly(points);
       }},
      {"thick rectangle",
       [] {
         SetLineStyle(kSolidLine, 0, kThickWidth);
         Rectangle(30, 40, 130, 90);
         SetLineStyle(kSolidLine, 0, kNormalWidth);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.draw();
    const std::vector<uint8_t> once = Page();
    for (size_t i = 0; i < once.size(); ++i) {
      // A pixel toggled twice in one call would look untouched; once means ground ^ 15.
      ASSERT_TRUE(once[i] == ground[i] || once[i] == (ground[i] ^ 15)) << i;
    }
    // The loop accepts untouched pixels, so this catches a shape that cancelled itself entirely,
    // as two coinciding sides of the one-pixel-wide rectangle would.
    EXPECT_NE(once, ground);
    c.draw();
    EXPECT_EQ(Page(), ground);
  }
}

TEST_F(LineTest, RectangleCornersAreToggledOnce) {
  SetWriteMode(kXorMode);
  SetColor(9);
  Rectangle(10, 10, 20, 15);
  for (const auto& corner : PixelSet{{10, 10}, {20, 10}, {10, 15}, {20, 15}}) {
    EXPECT_EQ(At(corner.first, corner.second), 9);
  }
  // Two rows of 11 pixels, plus two sides of 4 for the rows 11 to 14 between them: 30 in all, with
  // no corner counted twice.
  EXPECT_EQ(Count(9), 2u * 11 + 2u * 4);
}

TEST_F(LineTest, LineToMovesTheCurrentPositionAndLineDoesNot) {
  MoveTo(10, 10);
  LineTo(20, 10);
  EXPECT_EQ(GetX(), 20);
  Line(0, 0, 5, 5);
  EXPECT_EQ(GetX(), 20);
  // Starts from (20,10), where LineTo ended, so it reaches (20,20); had Line moved the position,
  // it would end elsewhere.
  LineRel(0, 10);
  EXPECT_EQ(GetY(), 20);
  EXPECT_EQ(At(20, 20), 15);
}

}  // namespace
}  // namespace lumo::testing

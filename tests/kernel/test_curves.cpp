// Circles, arcs, ellipses and sectors: reported end points, arcs through 0 degrees, closed
// outlines, and filled shapes that cover exactly their outlines.
#include "tests/kernel/graphics_fixture.h"

namespace lumo::testing {
namespace {

class CurveTest : public KernelTest {
 protected:
  // Flood-fills everything outside the shapes from the screen corner in colour 3 and checks that
  // no pixel of colour 0 is left (no gap between fill and outline) and that the fill colour 2 was
  // not reached from outside (no fill beyond the outline).
  static void ExpectFillBoundedByOutline() {
    // Callers must have cleared the page and drawn with outline 15 and solid fill 2, clear of the
    // corner (0, 0). The count is taken before the flood, because a flood that gets past the
    // outline turns pixels of colour 2 into 3 and lowers it.
    const size_t filled = Count(2);
    SetFillStyle(kSolidFill, 3);
    FloodFill(0, 0, 15);
    EXPECT_EQ(Count(2), filled) << "fill reachable from outside the outline";
    EXPECT_EQ(Count(0), 0u) << "a gap between fill and outline";
  }
};

TEST_F(CurveTest, ArcEndsAreReportedAndLit) {
  struct Case {
    int16_t start, end;
    uint16_t xr, yr;
  };
  // Besides plain arcs, the cases cross 0 degrees (350 to 10), start at a negative angle, span a
  // single degree, and flatten one radius or both to zero, where the arc shrinks to a line or a
  // point.
  const Case cases[] = {{0, 90, 40, 30},   {90, 180, 40, 30}, {45, 135, 25, 25}, {350, 10, 50, 20},
                        {300, 60, 30, 45}, {270, 90, 60, 10}, {10, 11, 3, 3},    {0, 360, 15, 9},
                        {-90, 90, 20, 30}, {0, 45, 0, 20},    {30, 200, 20, 0},  {0, 360, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << c.start << ".." << c.end << " radii " << c.xr << "," << c.yr);
    // Without clearing, a pixel left by an earlier case could make a wrong end point look lit.
    ClearDevice();
    SetColor(14);
    Ellipse(200, 150, c.start, c.end, c.xr, c.yr);
    ArcCoordsType arc;
    // The viewport is still the whole screen, so the reported coordinates can be passed straight
    // to At, which takes absolute ones.
    GetArcCoords(arc);
    EXPECT_EQ(arc.x, 200);
    EXPECT_EQ(arc.y, 150);
    EXPECT_EQ(At(arc.xStart, arc.yStart), 14);
    EXPECT_EQ(At(arc.xEnd, arc.yEnd), 14);
  }
}

TEST_F(CurveTest, QuarterArcsStartAndEndOnTheAxes) {
  struct Case {
    int16_t start, end;
    // Angles run anticlockwise while y grows downwards, so 90 degrees is dy = -1. The first case
    // starts at (300 + 50, 170) and ends at (300, 170 - 20).
    int dxStart, dyStart, dxEnd, dyEnd;  // in radii, screen y down
  };
  const Case cases[] = {{0, 90, 1, 0, 0, -1},
                        {90, 180, 0, -1, -1, 0},
                        {180, 270, -1, 0, 0, 1},
                        {270, 360, 0, 1, 1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.start << ".." << c.end);
    Ellipse(300, 170, c.start, c.end, 50, 20);
    ArcCoordsType arc;
    GetArcCoords(arc);
    EXPECT_EQ(arc.xStart, 300 + 50 * c.dxStart);
    EXPECT_EQ(arc.yStart, 170 + 20 * c.dyStart);
    EXPECT_EQ(arc.xEnd, 300 + 50 * c.dxEnd);
    EXPECT_EQ(arc.yEnd, 170 + 20 * c.dyEnd);
  }
}

TEST_F(CurveTest, AnArcThroughZeroRunsOnTheRightSide) {
  Arc(300, 170, 330, 30, 60);
  const PixelSet lit = Lit();
  ASSERT_FALSE(lit.empty());
  // At 30 degrees x is about 300 + 60 * 0.87 = 352, so the short arc stays right of 340. Sweeping
  // the long way round, from 30 to 330, would pass x = 240.
  for (const auto& [x, y] : lit) EXPECT_GT(x, 300 + 40) << x << "," << y;
  EXPECT_TRUE(lit.count({360, 170}));
}

TEST_F(CurveTest, CirclesCorrectTheVerticalRadiusByTheAspectRatio) {
  Circle(300, 170, 100);
  // The horizontal radius stays 100 and the vertical one becomes 77. The blank pixel at 78 bounds
  // it from above. Colour 15 is the drawing colour in force without a SetColor.
  EXPECT_EQ(At(400, 170), 15);
  EXPECT_EQ(At(200, 170), 15);
  EXPECT_EQ(At(300, 170 - 77), 15);
  EXPECT_EQ(At(300, 170 + 77), 15);
  EXPECT_EQ(At(300, 170 - 78), 0);
  ClearDevice();
  Circle(300, 170, 0);
  EXPECT_EQ(Lit(), (PixelSet{{300, 170}}));
}

TEST_F(CurveTest, RoundedOutlineJoinedAtReportedEndsIsClosed) {
  // Four corner arcs joined by lines from the end of one to the start of the next.
  const int16_t left = 100, top = 80, right = 400, bottom = 250;
  const uint16_t r = 30;
  struct Corner {
    int16_t x, y, start;
  };
  // The corners follow the angles anticlockwise from the top right, so the end of one arc faces
  // the start of the next along a straight side.
  const Corner corners[] = {
      {static_cast<int16_t>(right - r), static_cast<int16_t>(top + r), 0},
      {static_cast<int16_t>(left + r), static_cast<int16_t>(top + r), 90},
      {static_cast<int16_t>(left + r), static_cast<int16_t>(bottom - r), 180},
      {static_cast<int16_t>(right - r), static_cast<int16_t>(bottom - r), 270}};
  ArcCoordsType ends[4];
  for (int i = 0; i < 4; ++i) {
    Arc(corners[i].x, corners[i].y, corners[i].start, static_cast<int16_t>(corners[i].start + 90),
        r);
    GetArcCoords(ends[i]);
  }
  // The joins use the reported ends rather than computed ones, so an end reported one pixel away
  // from the drawn arc could open a gap. The modulo joins the fourth arc back to the first.
  for (int i = 0; i < 4; ++i) {
    const ArcCoordsType& from = ends[i];
    const ArcCoordsType& to = ends[(i + 1) % 4];
    Line(from.xEnd, from.yEnd, to.xStart, to.yStart);
  }
  SetFillStyle(kSolidFill, 4);
  // The outline is in colour 15, the border given here, so the flood from the corner reaches the
  // middle just when there is a gap.
  FloodFill(0, 0, 15);
  EXPECT_EQ(At(250, 165), 0) << "the fill leaked into the outline";
}

TEST_F(CurveTest, FilledEllipsesCoverExactlyTheirOutline) {
  struct Case {
    uint16_t xr, yr;
  };
  // Zero radii are included because the shape then has no interior: one pixel, or a straight line
  // along one axis.
  for (const Case c : {Case{0, 0}, Case{1, 1}, Case{2, 1}, Case{5, 5}, Case{40, 12}, Case{9, 60},
                       Case{120, 80}, Case{0, 30}, Case{30, 0}}) {
    SCOPED_TRACE(::testing::Message() << "radii " << c.xr << "," << c.yr);
    ClearDevice();
    SetColor(15);
    SetFillStyle(kSolidFill, 2);
    FillEllipse(300, 170, c.xr, c.yr);
    ExpectFillBoundedByOutline();
    // The outline alone lights the same boundary the filled shape has.
    ClearDevice();
    Ellipse(300, 170, 0, 360, c.xr, c.yr);
    const PixelSet outline = Lit();
    // The outline had to be measured on a page of its own, which erased the filled shape, so the
    // shape is drawn a second time to compare the two.
    ClearDevice();
    SetColor(15);
    SetFillStyle(kSolidFill, 2);
    FillEllipse(300, 170, c.xr, c.yr);
    PixelSet boundary;
    for (const auto& [x, y] : Lit()) {
      // Interior pixels have colour 2 and are left out. Comparing the sets finds both missing and
      // extra outline pixels.
      if (At(x, y) == 15) boundary.insert({x, y});
    }
    EXPECT_EQ(boundary, outline);
  }
}

TEST_F(CurveTest, SectorsCoverExactlyTheirOutline) {
  struct Case {
    int16_t start, end;
    uint16_t xr, yr;
  };
  // The cases include sweeps over 180 degrees, one through 0, a one-degree sliver, a full turn and
  // a zero horizontal radius, where the two straight sides and the arc crowd onto the same pixels.
  const Case cases[] = {{0, 90, 60, 40},   {30, 300, 50, 35},  {300, 60, 40, 40},
                        {45, 225, 70, 30}, {10, 20, 80, 60},   {0, 360, 40, 30},
                        {100, 260, 5, 3},  {200, 201, 60, 50}, {90, 270, 0, 30}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << c.start << ".." << c.end << " radii " << c.xr << "," << c.yr);
    ClearDevice();
    SetColor(15);
    SetFillStyle(kSolidFill, 2);
    Sector(300, 170, c.start, c.end, c.xr, c.yr);
    ExpectFillBoundedByOutline();
  }
}

TEST_F(CurveTest, HugeRadiiAndFarCentresDrawOnlyWhatIsVisible) {
  // Coordinates are relative to the viewport, so (100, 50) is its centre, at (200, 150) on the
  // screen. The extents below leave the 16-bit range: 32767 + 40000 is 72767, and wrapped
  // arithmetic could bring stray pixels back into view.
  SetViewPort(100, 100, 300, 200, true);
  Circle(100, 50, 30000);
  Ellipse(-32768, -32768, 0, 360, 65535, 65535);
  FillEllipse(100, 50, 30000, 20000);
  Sector(32767, 32767, 10, 350, 40000, 40000);
  PieSlice(100, 50, 0, 180, 30000);
  for (const auto& [x, y] : Lit()) {
    ASSERT_TRUE(x >= 100 && x <= 300 && y >= 100 && y <= 200) << x << "," << y;
  }
}

TEST_F(CurveTest, CurvesIgnoreTheWriteMode) {
  SetWriteMode(kXorMode);
  // If circles obeyed the XOR mode, the second would erase the first, as 15 ^ 15 is 0.
  Circle(300, 170, 20);
  Circle(300, 170, 20);
  EXPECT_EQ(At(320, 170), 15);
}

}  // namespace
}  // namespace lumo::testing

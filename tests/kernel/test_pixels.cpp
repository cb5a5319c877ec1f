// Single pixels through viewports: PutPixel and GetPixel place a point relative to the viewport's
// corner, drop it outside the viewport when it clips and outside the screen when it does not, and
// write the active page whichever page is shown. Each case plots a handful of points and checks
// where every one of them landed, in both modes, so an offset or bound kept stale after a
// viewport, page or mode change shows as a pixel in the wrong place. Plots take one path when no
// work hook is installed and another when one is, so every case runs both ways.
#include <array>
#include <optional>

#include "tests/kernel/graphics_fixture.h"

namespace lumo::testing {
namespace {

struct Point {
  int16_t x, y;                              // relative to the viewport
  std::optional<std::pair<int, int>> lands;  // absolute, or nowhere
};

struct PixelCase {
  const char* name;
  int16_t mode;
  uint16_t page;
  int16_t x1, y1, x2, y2;
  bool clip;
  std::vector<Point> points;
};

void PrintTo(const PixelCase& c, std::ostream* os) {
  *os << c.name;
}

class PixelTest : public KernelTest, public ::testing::WithParamInterface<PixelCase> {};

uint32_t plotReports = 0;

void CountPlots(Work what, uint32_t count) {
  if (what == Work::PlotPixel) plotReports += count;
}

TEST_P(PixelTest, PointsLandRelativeToTheViewport) {
  const PixelCase& c = GetParam();
  for (const bool reporting : {false, true}) {
    SCOPED_TRACE(reporting ? "with a work hook" : "without a work hook");
    int16_t driver = kDriverEga, mode = c.mode;
    InitGraph(driver, mode, "");
    ASSERT_EQ(GraphResult(), kGraphOk);
    SetActivePage(c.page);
    SetVisualPage(c.page);
    // The hook goes in before the viewport changes, so the reporting path sees the new viewport.
    if (reporting) SetWorkHook(CountPlots);
    SetViewPort(c.x1, c.y1, c.x2, c.y2, c.clip);
    ASSERT_EQ(GraphResult(), kGraphOk);
    plotReports = 0;
    PixelSet expected;
    for (const Point& p : c.points) {
      PutPixel(p.x, p.y, 9);
      if (p.lands) expected.insert(*p.lands);
    }
    SetWorkHook(nullptr);
    EXPECT_EQ(Lit(), expected);
    // Every plot is charged, whether it lands or clips.
    EXPECT_EQ(plotReports, reporting ? c.points.size() : 0u);
    for (const Point& p : c.points) {
      SCOPED_TRACE(::testing::Message() << "point " << p.x << "," << p.y);
      // GetPixel reads anywhere on the screen, clipping or not.
      const bool onScreen =
          c.x1 + p.x >= 0 && c.x1 + p.x <= GetMaxX() && c.y1 + p.y >= 0 && c.y1 + p.y <= GetMaxY();
      const bool lit = onScreen && expected.contains({c.x1 + p.x, c.y1 + p.y});
      EXPECT_EQ(GetPixel(p.x, p.y), lit ? 9 : 0);
    }
  }
}

const PixelCase kPixelCases[] = {
    {"ClippedViewport",
     kEgaHighMode,
     0,
     100,
     50,
     199,
     99,
     true,
     {{0, 0, {{100, 50}}},
      {99, 49, {{199, 99}}},
      {-1, 0, {}},
      {0, -1, {}},
      {100, 0, {}},
      {0, 50, {}},
      {-32768, 32767, {}}}},
    {"UnclippedViewportReachesTheWholeScreen",
     kEgaHighMode,
     1,
     100,
     50,
     199,
     99,
     false,
     {{-100, -50, {{0, 0}}},
      {539, 299, {{639, 349}}},
      {150, 10, {{250, 60}}},
      {-101, 0, {}},
      {540, 0, {}},
      {0, 300, {}},
      {32767, -32768, {}}}},
    {"OnePixelViewport",
     kEgaHighMode,
     0,
     639,
     349,
     639,
     349,
     true,
     {{0, 0, {{639, 349}}}, {-1, 0, {}}, {0, -1, {}}, {1, 1, {}}}},
    {"LowModeLastPage",
     kEgaLowMode,
     3,
     10,
     190,
     639,
     199,
     true,
     {{0, 9, {{10, 199}}}, {629, 0, {{639, 190}}}, {0, 10, {}}, {-11, 0, {}}}},
    {"LowModeUnclippedStopsAtItsLastRow",
     kEgaLowMode,
     2,
     0,
     100,
     639,
     199,
     false,
     {{5, 99, {{5, 199}}}, {5, 100, {}}, {5, -100, {{5, 0}}}, {5, -101, {}}}},
};

INSTANTIATE_TEST_SUITE_P(Viewports, PixelTest, ::testing::ValuesIn(kPixelCases),
                         [](const ::testing::TestParamInfo<PixelCase>& param) {
                           return std::string(param.param.name);
                         });

// The clock may hand a frame to the display while it charges a report, so a pixel must not be on
// the page before its work has been reported: a frame taken then would show it too early.
struct SeenReport {
  Work what;
  uint8_t pixel;  // the plotted pixel as the page held it during the report
  bool operator==(const SeenReport&) const = default;
};
std::vector<SeenReport> seenReports;

void SeePlottedPixel(Work what, uint32_t /*count*/) {
  const FrameView frame = VisibleFrame();
  seenReports.push_back({what, frame.pixels[100 * frame.width + 200]});
}

class PlotReportTest : public KernelTest {};

TEST_F(PlotReportTest, APixelIsStoredOnlyAfterItsWorkIsReported) {
  SetViewPort(100, 50, 300, 150, true);
  seenReports.clear();
  SetWorkHook(SeePlottedPixel);
  PutPixel(100, 50, 12);
  SetWorkHook(nullptr);
  EXPECT_EQ(seenReports, (std::vector<SeenReport>{{Work::KernelCall, 0}, {Work::PlotPixel, 0}}));
  EXPECT_EQ(At(200, 100), 12);
}

}  // namespace
}  // namespace lumo::testing

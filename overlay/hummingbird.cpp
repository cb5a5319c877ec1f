// The hummingbird animation: two birds hovering at a flower against the sky, their wings beating
// too fast to follow.
//
// The EGA's 640x200 mode has four pages. Each page gets the same scene with the wings turned a
// little further through the downstroke and the birds lifted a row by each beat; showing the
// pages back and forth, one per vertical retrace, makes the wings blur and the birds bob. The
// birds come from the resident outline, whose raised wing is cut out and turned about the
// shoulder for each page; the second bird is the outline mirrored, so both face the flower. The
// animation returns as soon as a key is waiting and leaves that key for the show to read.
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "framework/globals.h"
#include "framework/overlay_data.h"
#include "framework/screen.h"
#include "kernel/graphics.h"
#include "overlay/sequences.h"
#include "pc/clock.h"
#include "pc/console.h"

namespace lumo::overlay {

namespace {

// The outline's raised wing runs from the shoulder to the back; the body is everything else.
constexpr size_t kShoulder = 87;
constexpr size_t kWingEnd = 171;
constexpr int kPages = 4;
// How far each page turns the wing down from its raised position, in degrees, and how many rows
// the downstroke has lifted the bird by then.
constexpr std::array<double, kPages> kWingTurn = {0, 30, 60, 90};
constexpr std::array<int, kPages> kLiftRows = {0, 1, 2, 2};
// Ping-pong through the pages so the wing sweeps down and back up.
constexpr std::array<uint16_t, 6> kFlipOrder = {0, 1, 2, 3, 2, 1};
// The 640x200 rows are 7/4 as tall as the outline's 640x350 rows.
constexpr double kRowScale = 200.0 / 350.0;
// The sky: a light blue in place of the default dark one.
constexpr uint16_t kSky = 1;

// Where a bird goes in the drawing area: the outline's origin, its size, and whether it is
// mirrored (its bill then points left).
struct Placement {
  double x;
  double y;
  double size;
  bool mirrored;
};

struct Hummingbirds {
  static PointType Place(double x, double y, const Placement& at) {
    const double across = at.mirrored ? -x : x;
    return {static_cast<int16_t>(std::lround(at.x + across * at.size)),
            static_cast<int16_t>(std::lround(at.y + y * at.size * kRowScale))};
  }

  static std::vector<PointType> Body(const Placement& at) {
    std::vector<PointType> body;
    for (size_t i = 0; i < HummingbirdOutline.size(); ++i) {
      if (i > kShoulder && i < kWingEnd) continue;
      body.push_back(Place(HummingbirdOutline[i].x, HummingbirdOutline[i].y, at));
    }
    return body;
  }

  // The wing turned about the shoulder by `degrees`, counter-clockwise in the outline's own
  // (unmirrored) view.
  static std::vector<PointType> Wing(const Placement& at, double degrees) {
    const PointType pivot = HummingbirdOutline[kShoulder];
    const double angle = degrees * kDegreesToRadians;
    std::vector<PointType> wing;
    for (size_t i = kShoulder; i <= kWingEnd; ++i) {
      const double dx = HummingbirdOutline[i].x - pivot.x;
      const double dy = HummingbirdOutline[i].y - pivot.y;
      const double x = pivot.x + dx * std::cos(angle) + dy * std::sin(angle);
      const double y = pivot.y - dx * std::sin(angle) + dy * std::cos(angle);
      wing.push_back(Place(x, y, at));
    }
    return wing;
  }

  static void DrawBird(Placement at, int page) {
    at.y -= kLiftRows[static_cast<size_t>(page)];
    SetColor(10);
    SetFillStyle(kSolidFill, 2);
    const std::vector<PointType> body = Body(at);
    FillPoly(body);
    // The eye, just behind the bill.
    SetColor(0);
    SetFillStyle(kSolidFill, 0);
    const PointType eye = Place(212, 190, at);
    FillEllipse(eye.x, eye.y, static_cast<uint16_t>(std::max(1.0, 4 * at.size)),
                static_cast<uint16_t>(std::max(1.0, 3 * at.size)));
    SetColor(15);
    SetFillStyle(kSolidFill, 7);
    const std::vector<PointType> wing = Wing(at, kWingTurn[static_cast<size_t>(page)]);
    FillPoly(wing);
  }

  // A trumpet-shaped blossom on its stalk, its mouth at `mouthX`, opening away from `baseX`.
  static void DrawBlossom(int16_t mouthX, int16_t baseX, int16_t y) {
    const int16_t dir = mouthX < baseX ? 1 : -1;
    auto at = [&](int16_t fromMouth, int16_t dy) {
      return PointType{static_cast<int16_t>(mouthX + dir * fromMouth),
                       static_cast<int16_t>(y + dy)};
    };
    const int16_t length = static_cast<int16_t>(std::abs(baseX - mouthX));
    const std::array<PointType, 8> trumpet = {{at(0, -12), at(5, -7), at(22, -3), at(length, -2),
                                               at(length, 2), at(22, 3), at(5, 7), at(0, 12)}};
    SetColor(12);
    SetFillStyle(kSolidFill, 4);
    FillPoly(trumpet);
    SetColor(14);
    SetFillStyle(kSolidFill, 14);
    FillEllipse(mouthX, y, 2, 9);
  }

  static void DrawFlower() {
    SetColor(2);
    SetLineStyle(kSolidLine, 0, kThickWidth);
    Line(386, 74, 392, 104);
    Line(392, 104, 398, 190);
    Line(392, 104, 404, 104);
    SetLineStyle(kSolidLine, 0, kNormalWidth);
    SetFillStyle(kSolidFill, 2);
    FillEllipse(376, 150, 20, 5);
    FillEllipse(414, 132, 20, 5);
    DrawBlossom(334, 388, 74);
    DrawBlossom(452, 402, 104);
  }

  // Sky, sun and a meadow: the part of the scene the same on every page.
  static void DrawBackground(const AreaSize& area) {
    SetPalette(kSky, EgaColour(1, 2, 3));
    SetFillStyle(kSolidFill, kSky);
    Bar(0, 0, area.width, area.height);
    SetColor(14);
    SetFillStyle(kSolidFill, 14);
    FillEllipse(590, 28, 20, 11);
    SetColor(2);
    SetFillStyle(kSolidFill, 2);
    FillEllipse(static_cast<int16_t>(area.width / 2), static_cast<int16_t>(area.height + 36), 440,
                50);
  }

  static void CopyPageZeroToTheOthers() {
    FullScreenViewport();
    const uint32_t size = ImageSize(0, 0, GetMaxX(), GetMaxY());
    MemBlock frame = GetMem(size);
    SetActivePage(0);
    GetImage(0, 0, GetMaxX(), GetMaxY(), frame.get());
    for (uint16_t page = 1; page < kPages; ++page) {
      SetActivePage(page);
      PutImage(0, 0, frame.get(), kCopyPut);
    }
    FreeMem(frame, size);
  }

  static void DrawPages() {
    SetActivePage(0);
    SetVisualPage(0);
    ShowCaption("HUMMINGBIRDS AT A FLOWER, FOUR PAGES AT A TIME");
    ViewPortType drawingArea;
    GetViewSettings(drawingArea);
    DrawBackground(ViewportSize());
    CopyPageZeroToTheOthers();
    SetViewPort(drawingArea.x1, drawingArea.y1, drawingArea.x2, drawingArea.y2, true);
    for (int page = 0; page < kPages; ++page) {
      SetActivePage(static_cast<uint16_t>(page));
      DrawFlower();
      // The big bird's bill reaches the left blossom; the small one hovers mirrored at the right
      // blossom and beats out of step.
      DrawBird({60, 0, 0.72, false}, page);
      DrawBird({596, 62, 0.38, true}, (page + 2) % kPages);
    }
  }

  // One page a retrace at most: a faster flip would skip pages on the monitor.
  static void FlipUntilKey() {
    for (size_t i = 0; !KeyPressed(); i = (i + 1) % kFlipOrder.size()) {
      SetVisualPage(kFlipOrder[i]);
      WaitForNextRetrace();
    }
  }
};

}  // namespace

void HummingbirdAnimation() {
  int16_t driver = kDriverEga;
  int16_t mode = kEgaLowMode;
  InitGraph(driver, mode, "");
  Hummingbirds::DrawPages();
  Hummingbirds::FlipUntilKey();
}

}  // namespace lumo::overlay

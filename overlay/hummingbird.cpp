// The hummingbird animation: two birds at a flower, their wings beating too fast to follow.
//
// The EGA's 640x200 mode has four pages. Each page gets the same scene with the wings turned a
// little further through the downstroke; flipping the shown page back and forth through the four
// makes the wings blur. The birds come from the resident outline, whose raised wing is cut out
// and turned about the shoulder for each page. The animation returns as soon as a key is waiting
// and leaves that key for the show to read.
#include <array>
#include <cmath>
#include <vector>

#include "framework/globals.h"
#include "framework/overlay_data.h"
#include "framework/screen.h"
#include "kernel/graphics.h"
#include "overlay/sequences.h"
#include "pc/console.h"

namespace lumo::overlay {

namespace {

// The outline's raised wing runs from the shoulder to the back; the body is everything else.
constexpr size_t kShoulder = 87;
constexpr size_t kWingEnd = 171;
constexpr int kPages = 4;
// How far each page turns the wing down from its raised position, in degrees.
constexpr std::array<double, kPages> kWingTurn = {0, 30, 60, 90};
// Ping-pong through the pages so the wing sweeps down and back up.
constexpr std::array<uint16_t, 6> kFlipOrder = {0, 1, 2, 3, 2, 1};
// The 640x200 rows are 7/4 as tall as the outline's 640x350 rows.
constexpr double kRowScale = 200.0 / 350.0;

struct Placement {
  double x;
  double y;
  double size;
};

struct Hummingbirds {
  MemBlock frame;

  static PointType Place(double x, double y, const Placement& at) {
    return {static_cast<int16_t>(std::lround(at.x + x * at.size)),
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

  // The wing turned about the shoulder by `degrees`, counter-clockwise as seen on the screen.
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

  static void DrawBird(const Placement& at, double wingDegrees) {
    SetColor(10);
    SetFillStyle(kSolidFill, 2);
    const std::vector<PointType> body = Body(at);
    FillPoly(body);
    // The eye, just behind the bill.
    SetFillStyle(kSolidFill, 0);
    const PointType eye = Place(212, 190, at);
    FillEllipse(eye.x, eye.y, static_cast<uint16_t>(std::max(1.0, 4 * at.size)),
                static_cast<uint16_t>(std::max(1.0, 3 * at.size)));
    SetColor(7);
    SetFillStyle(kCloseDotFill, 15);
    const std::vector<PointType> wing = Wing(at, wingDegrees);
    FillPoly(wing);
  }

  static void DrawFlower() {
    SetColor(2);
    SetLineStyle(kSolidLine, 0, kThickWidth);
    Line(472, 96, 500, 175);
    SetLineStyle(kSolidLine, 0, kNormalWidth);
    SetColor(12);
    SetFillStyle(kSolidFill, 4);
    const std::array<PointType, 6> trumpet = {
        {{418, 82}, {440, 78}, {472, 66}, {478, 100}, {444, 88}, {418, 86}}};
    FillPoly(trumpet);
    SetFillStyle(kSolidFill, 14);
    FillEllipse(476, 83, 4, 9);
  }

  void CopyPageZeroToTheOthers() {
    FullScreenViewport();
    const uint32_t size = ImageSize(0, 0, GetMaxX(), GetMaxY());
    frame = GetMem(size);
    SetActivePage(0);
    GetImage(0, 0, GetMaxX(), GetMaxY(), frame.get());
    for (uint16_t page = 1; page < kPages; ++page) {
      SetActivePage(page);
      PutImage(0, 0, frame.get(), kCopyPut);
    }
    FreeMem(frame, size);
  }

  void DrawPages() {
    SetActivePage(0);
    SetVisualPage(0);
    ShowCaption("HUMMINGBIRDS AT A FLOWER, FOUR PAGES AT A TIME");
    ViewPortType drawingArea;
    GetViewSettings(drawingArea);
    CopyPageZeroToTheOthers();
    SetViewPort(drawingArea.x1, drawingArea.y1, drawingArea.x2, drawingArea.y2, true);
    for (uint16_t page = 0; page < kPages; ++page) {
      SetActivePage(page);
      DrawFlower();
      DrawBird({40, -20, 1.0}, kWingTurn[page]);
      // The second bird beats out of step with the first.
      DrawBird({455, 8, 0.42}, kWingTurn[(page + 2) % kPages]);
    }
  }

  static void FlipUntilKey() {
    for (size_t i = 0; !KeyPressed(); i = (i + 1) % kFlipOrder.size()) {
      SetVisualPage(kFlipOrder[i]);
      Delay(12);
    }
  }
};

}  // namespace

void HummingbirdAnimation() {
  int16_t driver = kDriverEga;
  int16_t mode = kEgaLowMode;
  InitGraph(driver, mode, "");
  Hummingbirds birds;
  birds.DrawPages();
  Hummingbirds::FlipUntilKey();
}

}  // namespace lumo::overlay

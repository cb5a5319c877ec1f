// An elliptical web of vectors: fifteen points 24 degrees apart on an ellipse 1.52 times wider and
// flatter than a circle that all but fills the drawing area's height, every pair joined by a line
// in a random colour. Vertical lengths go through the mode's aspect ratio in 32-bit integers,
// truncated towards zero, so that they look as long on screen as the horizontal ones.
#include <cmath>
#include <numbers>

#include "effects/common/random_draws.h"
#include "effects/ellipse_and_circle/ellipse_and_circle.h"
#include "effects/ellipse_and_circle/ellipse_arithmetic.h"
#include "framework/screen.h"
#include "kernel/graphics.h"
#include "pc/console.h"

namespace lumo {

int16_t AspectScale(int16_t v, uint16_t xAsp, uint16_t yAsp) {
  if (yAsp == 0) return 0;
  const int32_t product = Wrap32(int64_t{v} * int64_t{xAsp});
  return Wrap16(product / int32_t{yAsp});
}

int16_t WebBaseRadius(int16_t cy, int16_t height, uint16_t xAsp, uint16_t yAsp) {
  int16_t r = cy;
  // The bound on r only guards against an aspect pair that never lets the test fail.
  while (r < INT16_MAX && cy + AspectScale(r, xAsp, yAsp) < height - 20) ++r;
  return r;
}

std::array<PointType, kWebPoints> WebPoints(int16_t cx, int16_t cy, int16_t r, uint16_t xAsp,
                                            uint16_t yAsp) {
  std::array<PointType, kWebPoints> points{};
  for (int i = 0; i < kWebPoints; ++i) {
    const double t = std::numbers::pi * (24 * i) / 180;
    const int32_t dx = Round(1.52 * r * std::cos(t));
    const int32_t dy = Round(r * std::sin(t) / 1.52);
    points[static_cast<size_t>(i)] = {Wrap16(cx + dx),
                                      Wrap16(cy - AspectScale(Wrap16(dy), xAsp, yAsp))};
  }
  return points;
}

void EllipticalWeb() {
  ShowCaption("AN ELLIPTICAL WEB OF VECTORS");
  uint16_t xAsp = 0;
  uint16_t yAsp = 0;
  GetAspectRatio(xAsp, yAsp);
  ViewPortType vp;
  GetViewSettings(vp);
  const auto cx = static_cast<int16_t>((vp.x2 - vp.x1) / 2);
  const auto cy = static_cast<int16_t>((vp.y2 - vp.y1) / 2);
  const int16_t r = WebBaseRadius(cy, static_cast<int16_t>(vp.y2 - vp.y1), xAsp, yAsp);
  const std::array<PointType, kWebPoints> points = WebPoints(cx, cy, r, xAsp, yAsp);
  // Every pair is joined once, and each point with itself, which plots it.
  for (size_t i = 0; i < points.size(); ++i) {
    for (size_t j = i; j < points.size(); ++j) {
      SetColor(RandomColour());
      MoveTo(points[i].x, points[i].y);
      LineTo(points[j].x, points[j].y);
    }
  }
  WaitKeyOrQuit();
}

}  // namespace lumo

// The last overlaid sequence: a fern that grows point by point from four affine rules.
//
// Each step picks one of four maps at random, weighted towards the one that builds the fronds,
// applies it to the current point and plots the result; the shape appears out of the noise as
// the points pile up. It runs until a key is pressed.
#include <array>

#include "framework/screen.h"
#include "kernel/graphics.h"
#include "overlay/sequences.h"
#include "pc/console.h"

namespace lumo::overlay {

namespace {

struct AffineMap {
  double a, b, c, d, e, f;
  uint16_t weight;  // out of 100
};

constexpr std::array<AffineMap, 4> kFernMaps = {{
    {0.00, 0.00, 0.00, 0.16, 0.00, 0.00, 1},    // the stem
    {0.85, 0.04, -0.04, 0.85, 0.00, 1.60, 85},  // the ever smaller copies up the frond
    {0.20, -0.26, 0.23, 0.22, 0.00, 1.60, 7},   // the largest left leaflet
    {-0.15, 0.28, 0.26, 0.24, 0.00, 0.44, 7},   // the largest right leaflet
}};

constexpr int kPointsPerFrame = 40;

struct Fern {
  double x = 0;
  double y = 0;
  int16_t width = 0;
  int16_t height = 0;

  Fern() {
    const AreaSize area = ViewportSize();
    width = area.width;
    height = area.height;
  }

  const AffineMap& PickMap() const {
    uint16_t roll = Random(100);
    for (const AffineMap& map : kFernMaps) {
      if (roll < map.weight) return map;
      roll = static_cast<uint16_t>(roll - map.weight);
    }
    return kFernMaps[1];
  }

  void Step() {
    const AffineMap& m = PickMap();
    const double nx = m.a * x + m.b * y + m.e;
    const double ny = m.c * x + m.d * y + m.f;
    x = nx;
    y = ny;
    // The fern spans about -2.2..2.7 across and 0..10 up; it stands in the middle of the area.
    const double scale = (height - 10) / 10.0;
    const auto px = static_cast<int16_t>(width / 2 + x * scale * 1.37);
    const auto py = static_cast<int16_t>(height - 5 - y * scale);
    // Greener towards the tips: the stem and lower fronds dark, the new growth bright.
    PutPixel(px, py, y > 6.5 ? 10 : (y > 2.5 ? 2 : 6));
  }

  void GrowUntilKey() {
    do {
      for (int i = 0; i < kPointsPerFrame; ++i) Step();
    } while (!KeyPressed());
  }
};

}  // namespace

void LastOverlaidSequence() {
  ShowCaption("A FERN GROWN FROM FOUR SIMPLE RULES, ONE POINT AT A TIME");
  Fern fern;
  fern.GrowUntilKey();
  CheckQuitKey();
}

}  // namespace lumo::overlay

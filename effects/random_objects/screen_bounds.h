// The bounds of a random position anywhere on the screen, shared by the scattered primitives and
// the rounded rectangles. The drawing viewport is smaller than the screen, so the kernel's
// clipping trims at the right and bottom whatever lands beyond it.
#pragma once

#include "effects/common/random_draws.h"
#include "kernel/graphics.h"

namespace lumo {

// The common bounds of a random position: the whole screen, one past GetMaxX and GetMaxY.
struct ScreenBounds {
  int mx = GetMaxX() + 1;
  int my = GetMaxY() + 1;

  void RandomLine() const {
    const PointType from = RandomPoint(mx, my);
    const PointType to = RandomPoint(mx, my);
    Line(from.x, from.y, to.x, to.y);
  }
};

}  // namespace lumo

// Arcs and partial ellipses with a connecting line or two: a hundred pairs of an arc and a partial
// ellipse about one centre, each pair larger and reaching further round than the last, with a
// chord across the ends of each ellipse. It is a fixed picture, drawn without looking at the
// keyboard; the wait for a key at the end flushes first, so whatever was typed while it drew is
// discarded.
#include <cstdint>

#include "effects/ellipse_and_circle/ellipse_and_circle.h"
#include "framework/screen.h"
#include "kernel/graphics.h"
#include "pc/console.h"

namespace lumo {

void ArcsAndPartialEllipses() {
  ShowCaption("ARCS AND PARTIAL ELLIPSES WITH CONNECTING LINE OR TWO");
  constexpr int16_t cx = 290;
  constexpr int16_t cy = 260;
  for (int16_t k = 1; k <= 100; ++k) {
    SetColor(static_cast<uint16_t>(Random(14) + 1));
    const auto arcReach = static_cast<int16_t>(2 * k - 1);
    Arc(cx, cy, 0, arcReach, static_cast<uint16_t>(arcReach));
    const auto ellipseRadius = static_cast<uint16_t>(2 * k);
    Ellipse(cx, cy, 0, k, ellipseRadius, ellipseRadius);
    // The chord joins the ends of the ellipse just drawn, not those of the arc.
    ArcCoordsType ends;
    GetArcCoords(ends);
    Line(ends.xStart, ends.yStart, ends.xEnd, ends.yEnd);
  }
  WaitKeyOrQuit();
}

}  // namespace lumo

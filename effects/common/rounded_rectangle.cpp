// The rounded rectangle: four quarter arcs joined by straight sides. The random-object effects
// scatter and nest it, and the opening picture's airliner draws its cockpit windows and engine
// intakes with it. Coordinates are 16-bit and wrap, so a negative width or height, or a radius
// beyond the half sides, folds the outline over rather than being refused.
#include "effects/common/rounded_rectangle.h"

#include "kernel/graphics.h"
#include "pc/console.h"

namespace lumo {

namespace {

struct ArcEnds {
  PointType start;
  PointType end;
};

ArcEnds CornerArc(int16_t x, int16_t y, int16_t startAngle, int16_t endAngle, int16_t r) {
  Arc(x, y, startAngle, endAngle, static_cast<uint16_t>(r));
  ArcCoordsType coords;
  GetArcCoords(coords);
  return {{coords.xStart, coords.yStart}, {coords.xEnd, coords.yEnd}};
}

void JoinArcs(const PointType& from, const PointType& to) {
  Line(from.x, from.y, to.x, to.y);
}

}  // namespace

void RoundedRectangle(int16_t x, int16_t y, int16_t w, int16_t h, int16_t r) {
  const int16_t left = Wrap16(x + r);
  const int16_t top = Wrap16(y + r);
  const int16_t right = Wrap16(x + w - r);
  const int16_t bottom = Wrap16(y + h - r);
  const ArcEnds topLeft = CornerArc(left, top, 90, 180, r);
  const ArcEnds bottomLeft = CornerArc(left, bottom, 180, 270, r);
  const ArcEnds bottomRight = CornerArc(right, bottom, 270, 360, r);
  const ArcEnds topRight = CornerArc(right, top, 0, 90, r);
  // The kernel shortens each arc's vertical radius by the aspect ratio, so the sides join the
  // end points it reports rather than ones computed from r.
  JoinArcs(topLeft.end, bottomLeft.start);
  JoinArcs(bottomLeft.end, bottomRight.start);
  JoinArcs(bottomRight.end, topRight.start);
  JoinArcs(topRight.end, topLeft.start);
}

}  // namespace lumo

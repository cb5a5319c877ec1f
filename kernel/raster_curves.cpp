// Circles, arcs, ellipses, filled ellipses, sectors and pie slices: the entry points of curves.
//
// Each call turns its angles into a wedge (arc_ends.cpp) and draws the rows of the ellipse inside
// it (ellipse_rows.cpp): the outline in the current colour, three rings wide for thick lines, over
// the current fill for the filled shapes, and a sector's two radii as lines. Circles and pie
// slices take their vertical radius from the aspect ratio. GetArcCoords reports the exact first
// and last pixels of the outline, whether or not the clip let them be drawn.
#include <algorithm>
#include <cstdint>

#include "kernel/internal/curves.h"

namespace lumo {

namespace kernel {

namespace {

struct ArcResult {
  Pixel start, end;
};

// The outline of an arc in the current colour, three rings wide for thick lines.
ArcResult StrokeArc(KernelState& s, int64_t cx, int64_t cy, int64_t a, int64_t b,
                    const ArcAngles& angles, bool filled) {
  const uint8_t colour = s.colour;
  if (a == 0 || b == 0) {
    const FlatArc flat(a, b, angles);
    if (filled) {
      for (int64_t v = flat.lo; v <= flat.hi; ++v) {
        if (flat.vertical) {
          FillSpan(s, cy - v, cx, cx);
        } else {
          FillSpan(s, cy, cx + v, cx + v);
        }
      }
    }
    const int written = flat.vertical ? 0 : WriteRun(s, cy, cx + flat.lo, cx + flat.hi, colour);
    uint32_t count = static_cast<uint32_t>(written);
    if (flat.vertical) {
      for (int64_t v = std::max(flat.lo, cy - s.clip.y2); v <= std::min(flat.hi, cy - s.clip.y1);
           ++v) {
        count += static_cast<uint32_t>(WriteRun(s, cy - v, cx, cx, colour));
      }
    }
    kernel::Report(Work::LinePixel, count);
    return {flat.start, flat.end};
  }
  auto draw = [&](auto region) {
    using Region = decltype(region);
    const Wedge wedge = ArcWedge(region, angles);
    uint32_t count = filled ? FillAndOutline(s, cx, cy, region, wedge, colour)
                            : DrawOutline(s, cx, cy, region, wedge, colour);
    if (s.line.thickness == kThickWidth) {
      count += DrawOutline(s, cx, cy, Region(a + 1, b + 1), wedge, colour);
      if (a >= 2 && b >= 2) count += DrawOutline(s, cx, cy, Region(a - 1, b - 1), wedge, colour);
    }
    kernel::Report(Work::LinePixel, count);
    return ArcResult{wedge.start, wedge.end};
  };
  if (a < kNarrowLimit && b < kNarrowLimit) return draw(NarrowRegion(a, b));
  return draw(WideRegion(a, b));
}

void RecordArc(KernelState& s, int16_t x, int16_t y, const ArcResult& arc) {
  s.arc.x = x;
  s.arc.y = y;
  s.arc.xStart = Wrap16(x + arc.start.x);
  s.arc.yStart = Wrap16(y - arc.start.y);
  s.arc.xEnd = Wrap16(x + arc.end.x);
  s.arc.yEnd = Wrap16(y - arc.end.y);
}

uint16_t AspectCorrected(uint16_t radius) {
  return static_cast<uint16_t>(uint32_t{radius} * 7750u / 10000u);
}

void DrawArc(int16_t x, int16_t y, int startAngle, int endAngle, uint16_t xRadius,
             uint16_t yRadius) {
  KernelState& s = State();
  kernel::Report(Work::KernelCall);
  const ArcResult arc = StrokeArc(s, AbsX(s, x), AbsY(s, y), xRadius, yRadius,
                                  ArcAngles(startAngle, endAngle), false);
  RecordArc(s, x, y, arc);
}

void DrawSector(int16_t x, int16_t y, int startAngle, int endAngle, uint16_t xRadius,
                uint16_t yRadius) {
  KernelState& s = State();
  kernel::Report(Work::KernelCall);
  const int64_t cx = AbsX(s, x), cy = AbsY(s, y);
  const ArcResult arc =
      StrokeArc(s, cx, cy, xRadius, yRadius, ArcAngles(startAngle, endAngle), true);
  const LinePen pen = CurrentPen(s, false);
  uint32_t stepped = StrokeLine(s, cx, cy, cx + arc.start.x, cy - arc.start.y, pen);
  stepped += StrokeLine(s, cx, cy, cx + arc.end.x, cy - arc.end.y, pen);
  kernel::Report(Work::LinePixel, stepped);
  RecordArc(s, x, y, arc);
}

}  // namespace

}  // namespace kernel

using kernel::KernelState;
using kernel::State;

void Circle(int16_t x, int16_t y, uint16_t radius) {
  kernel::DrawArc(x, y, 0, 360, radius, kernel::AspectCorrected(radius));
}

void Arc(int16_t x, int16_t y, int16_t startAngle, int16_t endAngle, uint16_t radius) {
  kernel::DrawArc(x, y, startAngle, endAngle, radius, kernel::AspectCorrected(radius));
}

void Ellipse(int16_t x, int16_t y, int16_t startAngle, int16_t endAngle, uint16_t xRadius,
             uint16_t yRadius) {
  kernel::DrawArc(x, y, startAngle, endAngle, xRadius, yRadius);
}

void GetArcCoords(ArcCoordsType& coords) {
  coords = State().arc;
}

void FillEllipse(int16_t x, int16_t y, uint16_t xRadius, uint16_t yRadius) {
  KernelState& s = State();
  kernel::Report(Work::KernelCall);
  kernel::StrokeArc(s, kernel::AbsX(s, x), kernel::AbsY(s, y), xRadius, yRadius,
                    kernel::ArcAngles(0, 360), true);
}

void Sector(int16_t x, int16_t y, int16_t startAngle, int16_t endAngle, uint16_t xRadius,
            uint16_t yRadius) {
  kernel::DrawSector(x, y, startAngle, endAngle, xRadius, yRadius);
}

void PieSlice(int16_t x, int16_t y, int16_t startAngle, int16_t endAngle, uint16_t radius) {
  kernel::DrawSector(x, y, startAngle, endAngle, radius, kernel::AspectCorrected(radius));
}

}  // namespace lumo

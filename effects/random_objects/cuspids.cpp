// Cuspids: four concave quarter arcs whose ends meet in a point facing up and one facing down.
//
// The upper pair of arcs hangs from circles centred a radius above and to each side of the
// anchor; the lower pair rises from circles centred at the lower point's height, r div 2 + 2
// below the anchor. The kernel shortens each arc's vertical radius by the aspect ratio, which is
// what keeps the figure taller than it is wide. Encased cuspids close every arc with its chord.
#include <cstdint>

#include "effects/common/random_draws.h"
#include "effects/random_objects/figures.h"
#include "effects/random_objects/random_objects.h"
#include "framework/screen.h"
#include "kernel/graphics.h"
#include "pc/console.h"

namespace lumo {

namespace {

// One cuspid's arcs, drawn with their chords when the figure is encased.
struct Cuspid {
  int16_t r = 0;
  bool encased = false;

  void QuarterArc(int16_t cx, int16_t cy, int16_t startAngle, int16_t endAngle) const {
    Arc(cx, cy, startAngle, endAngle, static_cast<uint16_t>(r));
    if (!encased) return;
    ArcCoordsType ends;
    GetArcCoords(ends);
    Line(ends.xStart, ends.yStart, ends.xEnd, ends.yEnd);
  }
};

}  // namespace

void DrawCuspid(int16_t x, int16_t y, int16_t r, uint16_t colour, bool encased) {
  const int16_t y2 = Wrap16(y + r / 2 + 2);
  const int16_t left = Wrap16(x - r);
  const int16_t right = Wrap16(x + r);
  const int16_t upper = Wrap16(y - r);
  const Cuspid cuspid{r, encased};
  SetColor(colour);
  cuspid.QuarterArc(left, upper, 270, 0);
  cuspid.QuarterArc(right, upper, 180, 270);
  cuspid.QuarterArc(left, y2, 0, 90);
  cuspid.QuarterArc(right, y2, 90, 180);
}

namespace {

void ScatterCuspids(const char* caption, bool encased) {
  ShowCaption(caption);
  do {
    const PointType anchor = RandomPoint(GetMaxX(), GetMaxY());
    const auto r = static_cast<int16_t>(RandomBelow(50) + 24);
    DrawCuspid(anchor.x, anchor.y, r, RandomColour(), encased);
  } while (!KeyPressed());
  CheckQuitKey();
}

}  // namespace

void EncasedCuspids() {
  ScatterCuspids("ENCASED CUSPIDS ROAMING ABOUT", true);
}

void PlainCuspids() {
  ScatterCuspids("RANDOM PLAIN CUSPIDS IN A RAINBOW OF COLORS", false);
}

}  // namespace lumo

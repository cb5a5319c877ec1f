// Diamonds and scribbles: one random figure a frame at a random place, size and colour, until a
// key is waiting. The diamond is drawn with MoveTo and LineTo, so it leaves the current position
// at its first corner; the scribble is five separate lines whose corners take values worked out
// from x as y values too.
#include <cstdint>

#include "effects/common/random_draws.h"
#include "effects/random_objects/figures.h"
#include "effects/random_objects/random_objects.h"
#include "framework/screen.h"
#include "kernel/graphics.h"
#include "pc/console.h"

namespace lumo {

void DrawDiamond(int16_t x, int16_t y, int16_t s, uint16_t colour) {
  SetColor(colour);
  MoveTo(Wrap16(x + s), y);
  LineTo(x, Wrap16(y + s));
  LineTo(Wrap16(x - s), y);
  LineTo(x, Wrap16(y - s));
  LineTo(Wrap16(x + s), y);
}

void DrawScribble(int16_t x, int16_t y, int16_t s, uint16_t colour) {
  // p and q come from x alone but serve as y values too; that mix of axes is the scribble.
  const int16_t m = Wrap16(x + s / 2);
  const int16_t p = Wrap16(x + x / 8);
  const int16_t q = Wrap16(p + x / 2);
  const int16_t right = Wrap16(x + s);
  SetColor(colour);
  Line(x, y, right, y);
  Line(right, y, p, q);
  Line(m, p, p, q);
  Line(m, p, q, q);
  Line(q, q, x, y);
}

void Diamonds() {
  ShowCaption("DIAMONDS ANYONE ..??");
  do {
    const PointType centre = RandomPoint(GetMaxX(), GetMaxY());
    const int16_t s = RandomBelow(30);
    DrawDiamond(centre.x, centre.y, s, RandomColour());
  } while (!KeyPressed());
  CheckQuitKey();
}

void Scribbles() {
  ShowCaption("HOW FAST CAN YOU SCRIBBLE ..??");
  do {
    const PointType anchor = RandomPoint(GetMaxX(), GetMaxY());
    const int16_t s = RandomBelow(300);
    DrawScribble(anchor.x, anchor.y, s, RandomColour());
  } while (!KeyPressed());
  CheckQuitKey();
}

}  // namespace lumo

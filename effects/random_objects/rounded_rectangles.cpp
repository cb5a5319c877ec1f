// Rounded rectangles: scattered oddities of random sides and radius, normal ones of radius 8
// flooded in their outline colour, and, later in the group, two pictures of 35 nested ones that
// turn inside out. The scattered ones range over the full screen while the drawing viewport is
// smaller, so clipping trims them at the right and bottom and can open gaps a flood runs out of.
#include <cstdint>

#include "effects/common/random_draws.h"
#include "effects/common/rounded_rectangle.h"
#include "effects/random_objects/figures.h"
#include "effects/random_objects/random_objects.h"
#include "effects/random_objects/screen_bounds.h"
#include "framework/screen.h"
#include "kernel/graphics.h"
#include "pc/console.h"

namespace lumo {

void NestedRoundedRectangles(int16_t r) {
  int16_t x = 10;
  int16_t y = 10;
  int16_t w = 610;
  int16_t h = 300;
  // Past the sixteenth the heights go negative, and past the thirty-first the widths too: the
  // later outlines turn inside out, which is the point of the picture.
  for (int k = 1; k <= 35; ++k) {
    SetColor(RandomColour());
    RoundedRectangle(x, y, w, h, r);
    x = Wrap16(x + 10);
    y = Wrap16(y + 10);
    w = Wrap16(w - 20);
    h = Wrap16(h - 20);
  }
  WaitKeyOrQuit();
}

void RoundedOddities() {
  ShowCaption("A UNIQUE COLLECTION OF ODDITIES CREATED WITH THE ROUNDED RECTANGLE");
  const ScreenBounds bounds;
  do {
    SetColor(RandomColour());
    const PointType corner = RandomPoint(bounds.mx, bounds.my);
    const int16_t w = RandomBelow(65);
    const int16_t h = RandomBelow(65);
    const int16_t r = RandomBelow(65);
    RoundedRectangle(corner.x, corner.y, w, h, r);
  } while (!KeyPressed());
  CheckQuitKey();
}

void NormalRoundedRectangles() {
  ShowCaption("ALAS, AN ASSORTMENT OF NORMAL ROUNDED RECTANGLES");
  const ScreenBounds bounds;
  do {
    const int s = Random(60) + 20;
    const uint16_t colour = RandomColour();
    SetColor(colour);
    const PointType corner = RandomPoint(bounds.mx, bounds.my);
    const auto w = static_cast<int16_t>(RandomBelow(s) + 20);
    const auto h = static_cast<int16_t>(RandomBelow(s) + 20);
    RoundedRectangle(corner.x, corner.y, w, h, 8);
    // The fill stops at any outline of this colour, earlier shapes' included, and runs out through
    // gaps that clipping opened.
    const auto pattern = static_cast<uint16_t>(Random(11) + 1);
    SetFillStyle(pattern, colour);
    FloodFill(Wrap16(corner.x + 5), Wrap16(corner.y + 5), colour);
  } while (!KeyPressed());
  CheckQuitKey();
}

void DistortedRoundedRectangles() {
  ShowCaption("ROUNDED RECTANGLES WITH A TOUCH OF DISTORTION");
  NestedRoundedRectangles(53);
  ShowCaption("MORE ROUNDED RECTANGLES AND MORE DISTORTION");
  NestedRoundedRectangles(193);
}

}  // namespace lumo

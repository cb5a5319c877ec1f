// Random objects: the first effect group of the show.
//
// Each effect scatters one kind of kernel primitive (lines, bars, sectors, arcs, partial and
// filled ellipses, rounded rectangles) at random places, sizes, colours and styles, one per frame,
// until a key is waiting. Positions range over the full 640x350 screen while the drawing viewport
// is smaller, so the kernel's clipping trims shapes at the right and bottom. Every random value is
// drawn into a local first, because the order of the draws is part of the picture.
#include <cstdint>

#include "effects/common/random_draws.h"
#include "effects/common/rounded_rectangle.h"
#include "effects/random/random_effects.h"
#include "framework/globals.h"
#include "framework/screen.h"
#include "kernel/graphics.h"
#include "pc/console.h"

namespace lumo {

namespace {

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

}  // namespace

uint16_t PickFreshColour(uint16_t previous) {
  uint16_t c = 0;
  do {
    c = RandomColour();
  } while (c == previous || c == 0);
  return c;
}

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

void SelfDestructingLines() {
  ShowCaption("COMMON ASSORTED, SELF DESTRUCTING LINES IN A BIT OF SPACE");
  const ScreenBounds bounds;
  int count = 0;
  do {
    ++count;
    SetColor(RandomColour());
    bounds.RandomLine();
    if (count == 1000) {
      // The erase phase ignores the keyboard: a key typed now is seen only once it is over.
      for (int erased = 0; erased < 1000; ++erased) {
        SetColor(0);
        bounds.RandomLine();
      }
      count = 1;
    }
  } while (!KeyPressed());
  CheckQuitKey();
}

void AssortedLines() {
  ShowCaption("ASSORTED LINES WITH A BIT OF FLAIR");
  const ScreenBounds bounds;
  do {
    // Thicknesses 0 and 2 go to the kernel as drawn; it refuses them and keeps the style in force.
    const auto style = Random(3);
    const auto thickness = Random(4);
    SetLineStyle(style, 0, thickness);
    SetColor(RandomColour());
    bounds.RandomLine();
  } while (!KeyPressed());
  CheckQuitKey();
  SetLineStyle(kSolidLine, 0, kNormalWidth);
}

void FloodedBars() {
  ShowCaption("RANDOM FLOODED BARS IN A MENAGERIE OF COLORS & PATTERNS");
  const ScreenBounds bounds;
  do {
    const auto pattern = static_cast<uint16_t>(Random(11) + 1);
    const uint16_t colour = RandomColour();
    SetFillStyle(pattern, colour);
    const PointType corner1 = RandomPoint(bounds.mx, bounds.my);
    const PointType corner2 = RandomPoint(bounds.mx, bounds.my);
    Bar(corner1.x, corner1.y, corner2.x, corner2.y);
  } while (!KeyPressed());
  CheckQuitKey();
}

namespace {

// One sector of RandomSectors: centre, two angles, then the x and y radii, in that order.
void RandomSector(int xRadiusBound, int yRadiusBound) {
  const PointType centre = RandomPoint(GetMaxX(), GetMaxY());
  const int16_t startAngle = RandomBelow(360);
  const int16_t endAngle = RandomBelow(360);
  const auto xRadius = static_cast<uint16_t>(Random(static_cast<uint16_t>(xRadiusBound)) + 10);
  const auto yRadius = static_cast<uint16_t>(Random(static_cast<uint16_t>(yRadiusBound)) + 10);
  Sector(centre.x, centre.y, startAngle, endAngle, xRadius, yRadius);
}

}  // namespace

void RandomSectors() {
  ShowCaption("RANDOM SECTORS HERE AND THERE AND EVERY WHERE");
  do {
    // Colours 16 and 17 reach the kernel, which keeps four bits: they draw as 0 and 1.
    const auto colour = static_cast<uint16_t>(Random(GetMaxColor()) + 3);
    SetFillStyle(kSolidFill, colour);
    SetColor(colour);
    RandomSector(75, 75);
    const int entry = Random(GetMaxColor()) + 3;
    const int value = Random(128) + 3;
    SetPalette(entry, value);
    RandomSector(60, 45);
  } while (!KeyPressed());
  SetAllPalette(SavedPalette);
  ClearDevice();
  CheckQuitKey();
}

void LostArcs() {
  ShowCaption("RANDOM AND PARTIAL LOST ARCS");
  const ScreenBounds bounds;
  do {
    SetColor(RandomColour());
    const PointType centre = RandomPoint(bounds.mx, bounds.my);
    const int16_t startAngle = RandomBelow(361);
    const int16_t endAngle = RandomBelow(361);
    const uint16_t radius = Random(80);
    Arc(centre.x, centre.y, startAngle, endAngle, radius);
  } while (!KeyPressed());
  CheckQuitKey();
}

void LostEllipses() {
  ShowCaption("RANDOM LOST ELLIPSES FLOATING ABOUT SPACE");
  const ScreenBounds bounds;
  do {
    SetColor(RandomColour());
    const PointType centre = RandomPoint(bounds.mx, bounds.my);
    const int16_t startAngle = RandomBelow(361);
    const int16_t endAngle = RandomBelow(361);
    const uint16_t xRadius = Random(80);
    const uint16_t yRadius = Random(60);
    Ellipse(centre.x, centre.y, startAngle, endAngle, xRadius, yRadius);
  } while (!KeyPressed());
  CheckQuitKey();
}

void FloodedEllipses() {
  ShowCaption("RANDOMLY APPEARING ELLIPSES IN A BIT OF A FLOOD");
  const ScreenBounds bounds;
  const auto rmax = static_cast<uint16_t>(bounds.my / 5);
  do {
    const int entry = Random(16) + 2;
    const int value = Random(64) + 2;
    SetPalette(entry, value);
    const uint16_t fill = PickFreshColour(1);
    const PointType centre = RandomPoint(bounds.mx, bounds.my);
    // Pattern 12 is refused by the kernel, so such a frame repeats the fill of the one before.
    // The outline keeps the caption's colour: this effect never sets one.
    const auto pattern = static_cast<uint16_t>(Random(11) + 2);
    SetFillStyle(pattern, fill);
    const uint16_t xRadius = Random(rmax);
    const uint16_t yRadius = Random(rmax);
    FillEllipse(centre.x, centre.y, xRadius, yRadius);
  } while (!KeyPressed());
  CheckQuitKey();
  SetAllPalette(SavedPalette);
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

// The random objects that open the group: self-destructing and assorted lines, flooded bars,
// sectors, lost arcs and lost and flooded ellipses.
//
// Each effect scatters one kind of kernel primitive at random places, sizes, colours and styles,
// one per frame, until a key is waiting. Positions range over the full 640x350 screen while the
// drawing viewport is smaller, so the kernel's clipping trims shapes at the right and bottom.
#include <cstdint>

#include "effects/common/random_draws.h"
#include "effects/random_objects/random_objects.h"
#include "effects/random_objects/screen_bounds.h"
#include "framework/globals.h"
#include "framework/screen.h"
#include "kernel/graphics.h"
#include "pc/console.h"

namespace lumo {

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

}  // namespace lumo

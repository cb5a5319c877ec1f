// The orb of randomness: a red field with a black disc cut out of it, showered with random pixels
// while circles close in from the rim and palette entry 4 steps through a cycle of colours.
//
// Each stage lasts a random number of turns and starts with a flood that spreads over everything
// not of colour 4, so red circles left by earlier stages bound it. The palette step goes to the
// kernel as a signed byte: steps of 128 or more arrive negative, are ignored, and entry 4 keeps
// its colour until the step wraps round.
#include "effects/graphic_manipulation/orb.h"
#include "effects/common/random_draws.h"
#include "effects/graphic_manipulation/graphic_manipulation.h"
#include "framework/globals.h"
#include "framework/screen.h"
#include "kernel/graphics.h"
#include "pc/console.h"

namespace lumo {

namespace {

constexpr uint16_t kRed = 4;
constexpr int16_t kOrbRadius = 188;

int16_t CentreX() {
  return static_cast<int16_t>(GetMaxX() / 2);
}

int16_t CentreY() {
  return static_cast<int16_t>(GetMaxY() / 2);
}

// x is drawn before y; pixels beyond the viewport's extent are clipped.
void RandomPixel(uint16_t colour) {
  const int16_t x = RandomBelow(GetMaxX());
  const int16_t y = RandomBelow(GetMaxY());
  PutPixel(x, y, colour);
}

void Shower(uint16_t colour) {
  for (int n = 0; n < 50; ++n) RandomPixel(colour);
}

}  // namespace

void Orb::StartStage() {
  SetFillStyle(kSolidFill, kRed);
  FloodFill(CentreX(), CentreY(), kRed);
  SetColor(0);
  Circle(CentreX(), CentreY(), kOrbRadius);
  SetFillStyle(kSolidFill, 0);
  FloodFill(CentreX(), CentreY(), 0);
  i = 0;
  p = 4;
}

void Orb::StepPalette() {
  p = NextOrbStep(p);
  SetPalette(kRed, OrbPaletteArgument(p));
}

void Orb::Turn() {
  i = Wrap16(i + 1);
  StepPalette();
  // Only does anything when something other than black has landed on the centre.
  FloodFill(CentreX(), CentreY(), 0);
  Shower(1);
  RandomPixel(WrapU16(p - 2));
  RandomPixel(WrapU16(p - 3));
  Shower(0);
  Shower(15);
  Shower(kRed);
  // Colour 16 draws black and erases a ring.
  SetColor(static_cast<uint16_t>(Random(16) + 1));
  // A stage would need more than 188 turns to bring the radius to zero or below; such a circle
  // shrinks to its centre pixel.
  const int radius = kOrbRadius - i;
  Circle(CentreX(), CentreY(), static_cast<uint16_t>(radius > 0 ? radius : 0));
}

bool Orb::StageEnds() const {
  return i >= static_cast<int16_t>(Random(688));
}

void OrbOfRandomness() {
  ShowCaption("THE ORB OF RANDOMNESS");
  Orb orb;
  do {
    orb.StartStage();
    do {
      orb.Turn();
    } while (!orb.StageEnds());
    orb.i = 0;
    orb.p = 4;
  } while (!KeyPressed());
  CheckQuitKey();
  SetAllPalette(SavedPalette);
}

}  // namespace lumo

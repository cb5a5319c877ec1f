// The circular-motion title page and the nine point-plotting variants that follow it.
//
// Each variant moves one point in steps whose direction and length come from sine and cosine of
// the step counter and a radius that changes after every point, plotting each step in a random
// colour on the whole screen. The angle and radius constants are decimal values held in extended
// precision (long double here), the radius itself in double; the point is 16-bit and wraps, so a
// figure that runs off one edge of the 16-bit range comes back from the other.
#include <algorithm>
#include <cmath>

#include "effects/common/random_draws.h"
#include "effects/graphic_manipulation/circular_motion.h"
#include "effects/graphic_manipulation/graphic_manipulation.h"
#include "framework/globals.h"
#include "framework/screen.h"
#include "kernel/graphics.h"
#include "pc/console.h"

namespace lumo {

void CircularMotionTitle() {
  ShowCaption("");
  const auto cx = static_cast<int16_t>(GetMaxX() / 2);
  SetColor(4);
  SetTextStyle(kTriplexFont, kHorizontalText, 6);
  SetTextJustify(kCentreText, kTopText);
  OutTextXY(cx, 100, "CIRCULAR MOTION");
  SetColor(1);
  SetTextStyle(kTriplexFont, kHorizontalText, 2);
  SetTextJustify(kCentreText, kTopText);
  OutTextXY(cx, 170, "FEATURING GROSS CONTORTIONS OF THE CIRCULAR FUNCTION");
  SetTextStyle(kSmallFont, kHorizontalText, 5);
  SetColor(3);
  SetTextJustify(kCentreText, kTopText);
  OutTextXY(cx, 220, "ANY ROUTINE MAY BE INTERUPTED AT ANY TIME BY PRESSING");
  OutTextXY(cx, 240, "ANY KEY TO CONTINUE TO THE NEXT ROUTINE OR YOU MAY TERMINATE");
  OutTextXY(cx, 260, "THE PROGRAM AND EXIT TO DOS BY PRESSING ESC");
  WaitKeyOrQuit();
  ClearDevice();
}

namespace {

enum class BetweenBlocks : uint8_t {
  Nothing,
  Reposition,
  PaletteAThenReposition,  // a palette change into colours 16..80, then the reposition
  PaletteB,                // a palette change into colours 1..65
};

// What differs between the variants, apart from the step rule (CircularMotionPoint::Step).
struct VariantSetup {
  int16_t startDx = 0;  // the start point, from the screen centre
  int16_t startDy = 0;
  bool marker = false;  // the start point is marked in colour 4
  long double r0 = 0;
  uint16_t points = 0;       // N, the points of one block
  uint16_t colourRange = 0;  // the colour is Random(colourRange) + colourBase;
  uint16_t colourBase = 0;   // a range of 0 stands for GetMaxColor
  long double deltaR = 0;
  BetweenBlocks between = BetweenBlocks::Nothing;
  int16_t repositionBy = 0;
};

constexpr std::array<VariantSetup, kCircularVariants> kVariants = {{
    {0, 0, true, 0.05L, 90, 7, 1, 0.01L, BetweenBlocks::Reposition, 0},
    {0, 0, false, 0.05L, 180, 4, 1, 0.01L, BetweenBlocks::Reposition, 0},
    {-80, 0, false, 0.05L, 180, 0, 1, -0.008L, BetweenBlocks::PaletteAThenReposition, -80},
    {0, 0, false, 0.05L, 200, 0, 1, 0.1L, BetweenBlocks::Nothing, 0},
    {-142, -35, false, 0.05L, 50, 5, 1, 0.1L, BetweenBlocks::Nothing, 0},
    {-245, 0, false, 0.05L, 50, 0, 8, 0.1L, BetweenBlocks::PaletteB, 0},
    {-150, 0, false, 0.05L, 80, 0, 1, 0.00121L, BetweenBlocks::Reposition, -150},
    {300, 0, false, 0.05L, 180, 0, 3, 0.001961L, BetweenBlocks::Reposition, 300},
    {-290, -50, true, 0.0L, 100, 0, 1, 0.1101L, BetweenBlocks::Nothing, 0},
}};

const VariantSetup& SetupOf(int variant) {
  return kVariants[static_cast<size_t>(variant - 1)];
}

int16_t CentreX() {
  return static_cast<int16_t>(GetMaxX() / 2);
}

int16_t CentreY() {
  return static_cast<int16_t>(GetMaxY() / 2);
}

void ChangePalette(int lowestColour) {
  const int index = RandomColour();
  const int colour = Random(65) + lowestColour;
  SetPalette(index, colour);
}

}  // namespace

int32_t RoundExtended(long double v) {
  // rint rounds halves to even in the default rounding mode, which the program never changes;
  // unlike nearbyint it does not save and restore the floating-point environment on each call.
  const long double rounded = std::rint(v);
  if (!(std::fabs(rounded) < 9.0e18L)) return 0;
  return Wrap32(static_cast<int64_t>(rounded));
}

CircularMotionPoint::CircularMotionPoint(int variantNumber)
    : variant(std::clamp(variantNumber, 1, kCircularVariants)) {}

void CircularMotionPoint::Start() {
  const VariantSetup& setup = SetupOf(variant);
  x = Wrap16(CentreX() + setup.startDx);
  y = Wrap16(CentreY() + setup.startDy);
  r = static_cast<double>(setup.r0);
}

uint16_t CircularMotionPoint::DrawColour() const {
  const VariantSetup& setup = SetupOf(variant);
  const uint16_t range = setup.colourRange == 0 ? GetMaxColor() : setup.colourRange;
  return static_cast<uint16_t>(Random(range) + setup.colourBase);
}

void CircularMotionPoint::Grow() {
  r = static_cast<double>(r + SetupOf(variant).deltaR);
}

void CircularMotionPoint::Plot(uint16_t c) const {
  PutPixel(x, y, c);
}

// Neither coordinate reads the other, though y moves first.
void CircularMotionPoint::Walk(long double yAngleCos, long double xAngleTerm, int xSign,
                               uint16_t c) {
  y = Wrap16(int64_t{y} + RoundExtended(yAngleCos * r));
  x = Wrap16(int64_t{x} + int64_t{xSign} * RoundExtended(xAngleTerm * r));
  Plot(c);
}

void CircularMotionPoint::Coupled(const Turn& theta) {
  y = Wrap16(int64_t{x} + RoundExtended(theta.cos * r));
  x = Wrap16(int64_t{y} + RoundExtended(theta.sin * r));
}

void CircularMotionPoint::CoupledBack(const Turn& phi) {
  y = Wrap16(int64_t{x} - RoundExtended(phi.cos * r));
  x = Wrap16(int64_t{y} - RoundExtended(phi.sin * r));
}

namespace {

// The angles of step n of each variant's rule, computed in extended precision as the rule
// writes them; a variant with one angle gives it as both.
long double FirstAngle(int variant, long double n) {
  switch (variant) {
    case 1:
    case 2:
    case 8:
      return 0.2L * n;
    case 3:
      return n / 0.2L;
    case 4:
    case 5:
    case 6:
      return n / 0.501L;
    case 7:
      return 0.3L * n;
    case 9:
      return n / 0.5102L;
    default:
      return 0;
  }
}

long double SecondAngle(int variant, long double n) {
  switch (variant) {
    case 6:
      return n / 0.401L;
    case 7:
    case 8:
      return 0.1L * n;
    default:
      return FirstAngle(variant, n);
  }
}

}  // namespace

const CircularMotionPoint::StepTurns& CircularMotionPoint::TurnsOf(uint16_t i) {
  const bool remember = i < kRememberedSteps;
  if (remember && isRemembered[i]) return remembered[i];
  const long double n = i;
  const long double first = FirstAngle(variant, n);
  const long double second = SecondAngle(variant, n);
  StepTurns& turns = remember ? remembered[i] : scratch;
  turns.first = {std::cos(first), std::sin(first)};
  turns.second = {std::cos(second), std::sin(second)};
  if (remember) isRemembered[i] = true;
  return turns;
}

void CircularMotionPoint::Step(uint16_t i, uint16_t c) {
  const StepTurns& turns = TurnsOf(i);
  switch (variant) {
    case 1:
    case 3:
    case 9:
      Walk(turns.first.cos, turns.first.sin, variant == 3 ? -1 : +1, c);
      break;
    case 2:
      Walk(turns.first.cos, turns.first.cos, +1, c);
      break;
    case 4:
      Coupled(turns.first);
      Plot(c);
      break;
    case 5:
      // The way back undoes both rounded terms, so x ends every step where it started.
      Coupled(turns.first);
      Plot(c);
      CoupledBack(turns.first);
      break;
    case 6:
      Coupled(turns.first);
      Plot(c);
      CoupledBack(turns.second);
      Plot(c);
      break;
    case 7:
      Walk(turns.first.cos, turns.second.sin, +1, c);
      break;
    case 8:
      Walk(turns.first.cos, turns.second.sin, -1, c);
      break;
    default:
      break;
  }
}

void CircularMotionPoint::AfterBlock() {
  const VariantSetup& setup = SetupOf(variant);
  if (setup.between == BetweenBlocks::PaletteAThenReposition) ChangePalette(16);
  if (setup.between == BetweenBlocks::PaletteB) ChangePalette(1);
  if (setup.between == BetweenBlocks::Reposition ||
      setup.between == BetweenBlocks::PaletteAThenReposition) {
    x = Wrap16(int64_t{CentreX()} - RoundExtended(r) + setup.repositionBy);
    y = Wrap16(int64_t{CentreY()} + RoundExtended(r / 2.0L));
  }
}

namespace {

void RunVariant(int variant) {
  CircularMotionPoint point(variant);
  point.Start();
  if (SetupOf(variant).marker) PutPixel(point.x, point.y, 4);
  const uint16_t points = SetupOf(variant).points;
  do {
    for (uint16_t i = 1; i <= points; ++i) {
      const uint16_t c = point.DrawColour();
      point.Step(i, c);
      point.Grow();
    }
    point.AfterBlock();
  } while (!KeyPressed());
  CheckQuitKey();
  // The two palette variants put the palette back on either side of the clear.
  if (variant == 6) SetAllPalette(SavedPalette);
  ClearDevice();
  if (variant == 3) SetAllPalette(SavedPalette);
}

}  // namespace

void CircularMotion() {
  ClearViewPort();
  FullScreenViewport();
  for (int variant = 1; variant <= kCircularVariants; ++variant) RunVariant(variant);
  ClearDevice();
}

}  // namespace lumo

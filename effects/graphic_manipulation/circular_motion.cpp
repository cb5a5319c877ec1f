// The circular-motion title page and the nine point-plotting variants that follow it.
//
// Each variant moves one point in steps whose direction and length come from sine and cosine of
// the step counter and a radius that changes after every point, plotting each step in a random
// colour on the whole screen. The angle and radius constants are decimal values held in x87
// extended precision, the radius itself in double; the point is 16-bit and wraps, so a figure
// that runs off one edge of the 16-bit range comes back from the other. Every extended operation
// goes through effects/common/extended.h and the cosines and sines come from the build's tables,
// so a build whose long double is not the x87's plots the same points.
#include <algorithm>
#include <cmath>

#include "effects/common/extended.h"
#include "effects/common/random_draws.h"
#include "effects/common/turn_tables.h"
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

// The radius constants as the x87 holds the decimals.
constexpr long double kR0 = ExtendedConstant(0xc.ccccccccccccccdp-8L, 0.05L);
constexpr long double kDeltaPoint01 = ExtendedConstant(0xa.3d70a3d70a3d70ap-10L, 0.01L);
constexpr long double kDeltaMinusPoint008 = ExtendedConstant(-0x8.3126e978d4fdf3bp-10L, -0.008L);
constexpr long double kDeltaPoint1 = ExtendedConstant(0xc.ccccccccccccccdp-7L, 0.1L);
constexpr long double kDeltaPoint00121 = ExtendedConstant(0x9.e98dcdb37c99ae9p-13L, 0.00121L);
constexpr long double kDeltaPoint001961 = ExtendedConstant(0x8.0841ede1198aeb8p-12L, 0.001961L);
constexpr long double kDeltaPoint1101 = ExtendedConstant(0xe.17c1bda5119ce07p-7L, 0.1101L);

constexpr std::array<VariantSetup, kCircularVariants> kVariants = {{
    {0, 0, true, kR0, 90, 7, 1, kDeltaPoint01, BetweenBlocks::Reposition, 0},
    {0, 0, false, kR0, 180, 4, 1, kDeltaPoint01, BetweenBlocks::Reposition, 0},
    {-80, 0, false, kR0, 180, 0, 1, kDeltaMinusPoint008, BetweenBlocks::PaletteAThenReposition,
     -80},
    {0, 0, false, kR0, 200, 0, 1, kDeltaPoint1, BetweenBlocks::Nothing, 0},
    {-142, -35, false, kR0, 50, 5, 1, kDeltaPoint1, BetweenBlocks::Nothing, 0},
    {-245, 0, false, kR0, 50, 0, 8, kDeltaPoint1, BetweenBlocks::PaletteB, 0},
    {-150, 0, false, kR0, 80, 0, 1, kDeltaPoint00121, BetweenBlocks::Reposition, -150},
    {300, 0, false, kR0, 180, 0, 3, kDeltaPoint001961, BetweenBlocks::Reposition, 300},
    {-290, -50, true, 0.0L, 100, 0, 1, kDeltaPoint1101, BetweenBlocks::Nothing, 0},
}};

// The angle rules of step n of each variant, as the rule writes them; a variant with one angle
// gives it as both.
constexpr CircularAngle FirstAngle(int variant) {
  switch (variant) {
    case 3:
      return CircularAngle::OverPoint2;
    case 4:
    case 5:
    case 6:
      return CircularAngle::OverPoint501;
    case 7:
      return CircularAngle::TimesPoint3;
    case 9:
      return CircularAngle::OverPoint5102;
    default:  // 1, 2 and 8
      return CircularAngle::TimesPoint2;
  }
}

constexpr CircularAngle SecondAngle(int variant) {
  switch (variant) {
    case 6:
      return CircularAngle::OverPoint401;
    case 7:
    case 8:
      return CircularAngle::TimesPoint1;
    default:
      return FirstAngle(variant);
  }
}

// Every step number of a block is in the tables, so no build computes a cosine of its own.
constexpr bool AllStepsTabled() {
  for (int variant = 1; variant <= kCircularVariants; ++variant) {
    const uint16_t points = kVariants[static_cast<size_t>(variant - 1)].points;
    for (CircularAngle rule : {FirstAngle(variant), SecondAngle(variant)}) {
      if (points > kTabledSteps[static_cast<size_t>(rule)]) return false;
    }
  }
  return true;
}
static_assert(AllStepsTabled());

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
  // The value is already whole, so converting it in the current rounding mode (llrint) gives the
  // cast's result without the cast's switch of the x87 control word to truncation and back.
  return Wrap32(static_cast<int64_t>(std::llrint(rounded)));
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

// The sum is rounded to the extended format first, then to double, as the x87 stores it.
void CircularMotionPoint::Grow() {
  r = static_cast<double>(ExtendedSum(r, SetupOf(variant).deltaR));
}

void CircularMotionPoint::Plot(uint16_t c) const {
  PutPixel(x, y, c);
}

// Neither coordinate reads the other, though y moves first.
void CircularMotionPoint::Walk(long double yAngleCos, long double xAngleTerm, int xSign,
                               uint16_t c) {
  y = Wrap16(int64_t{y} + RoundExtended(ExtendedProduct(yAngleCos, r)));
  x = Wrap16(int64_t{x} + int64_t{xSign} * RoundExtended(ExtendedProduct(xAngleTerm, r)));
  Plot(c);
}

void CircularMotionPoint::Coupled(const Turn& theta) {
  y = Wrap16(int64_t{x} + RoundExtended(ExtendedProduct(theta.cos, r)));
  x = Wrap16(int64_t{y} + RoundExtended(ExtendedProduct(theta.sin, r)));
}

void CircularMotionPoint::CoupledBack(const Turn& phi) {
  y = Wrap16(int64_t{x} - RoundExtended(ExtendedProduct(phi.cos, r)));
  x = Wrap16(int64_t{y} - RoundExtended(ExtendedProduct(phi.sin, r)));
}

namespace {

// Step numbers beyond the tables compute their own turn (with this build's library).
ExtendedTurn TurnOf(CircularAngle rule, uint16_t i) {
  if (const ExtendedTurn* tabled = CircularTurn(rule, i)) return *tabled;
  const long double angle = CircularAngleOf(rule, i);
  return {std::cos(angle), std::sin(angle)};
}

}  // namespace

CircularMotionPoint::StepTurns CircularMotionPoint::TurnsOf(uint16_t i) const {
  return {TurnOf(FirstAngle(variant), i), TurnOf(SecondAngle(variant), i)};
}

void CircularMotionPoint::Step(uint16_t i, uint16_t c) {
  const StepTurns turns = TurnsOf(i);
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

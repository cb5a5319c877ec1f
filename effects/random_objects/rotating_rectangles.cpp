// Rotating rectangles: one rectangle turned about a fixed centre, in five stages.
//
// The first two stages draw the four sides of the turned rectangle with the effect's own
// pixel-by-pixel line, the second with the ends of the sides shifted into a twist. The last three
// hand two opposite turned corners to the kernel's Rectangle, which draws the upright box between
// them, so the box changes shape and turns inside out as the corners revolve. The last stage
// leaves its key unread: the next item's flush discards it, so Esc there only moves the show on.
#include "effects/random_objects/rotating_rectangles.h"

#include <cmath>
#include <cstdlib>

#include "effects/random_objects/random_objects.h"
#include "framework/globals.h"
#include "framework/screen.h"
#include "kernel/graphics.h"
#include "pc/console.h"

namespace lumo {

namespace {

constexpr const char* kTurningCaption = "HOMEGROWN ROTATING RECTANGLES";
constexpr const char* kTwistedCaption = "HOMEGROWN ROTATING RECTANGLES WITH A TWIST";
constexpr const char* kGyratingCaption = "A FINITE PATTERN OF GYRATING RECTANGLES";
constexpr const char* kInvertingCaption = "AN ODDITY OF EVER INVERTING RECTANGLES";
constexpr const char* kConfinedCaption = "A CIRCULARLY CONFINED PATTERN OF RECTANGLES";

// The effect's degree factor: eight digits, a little short of pi / 180.
constexpr double kDegreeFactor = 0.01745329;
constexpr int kReal48Bits = 40;

int16_t Add(int16_t value, int delta) {
  return Wrap16(value + delta);
}

int Sign(int value) {
  return (value > 0) - (value < 0);
}

void PutSpinPixel(int16_t x, int16_t y, uint16_t colour) {
  PutPixel(Add(x, kSpinOriginX), Wrap16(kSpinOriginY - y), colour);
}

}  // namespace

double AsReal48(double value) {
  if (value == 0.0 || !std::isfinite(value)) return value;
  int exponent = 0;
  const double mantissa = std::frexp(value, &exponent);
  return std::ldexp(std::nearbyint(std::ldexp(mantissa, kReal48Bits)), exponent - kReal48Bits);
}

double TurnRadians(int16_t degrees) {
  return AsReal48(kDegreeFactor * Wrap16(360 - degrees));
}

PointType TurnPoint(int16_t x, int16_t y, int16_t cx, int16_t cy, int16_t degrees) {
  const double theta = TurnRadians(degrees);
  const double cosTheta = std::cos(theta);
  const double sinTheta = std::sin(theta);
  const int16_t dx = Wrap16(x - cx);
  const int16_t dy = Wrap16(y - cy);
  return {Wrap16(Trunc(cx + (dx * cosTheta - dy * sinTheta))),
          Wrap16(Trunc(cy + (dy * cosTheta + dx * sinTheta)))};
}

void PlotLine(int16_t xa, int16_t ya, int16_t xb, int16_t yb, uint16_t colour) {
  const int16_t dx = Wrap16(xb - xa);
  const int16_t dy = Wrap16(yb - ya);
  const int sx = Sign(dx);
  const int sy = Sign(dy);
  const int adx = std::abs(static_cast<int>(dx));
  const int ady = std::abs(static_cast<int>(dy));
  int16_t x = xa;
  int16_t y = ya;
  int e = 0;
  if (adx >= ady) {
    for (int i = 0; i <= adx; ++i) {
      e += ady;
      if (e >= adx) {
        e -= adx;
        y = Add(y, sy);
      }
      PutSpinPixel(x, y, colour);
      x = Add(x, sx);
    }
  } else {
    for (int i = 0; i <= ady; ++i) {
      e += adx;
      if (e >= ady) {
        e -= ady;
        x = Add(x, sx);
      }
      PutSpinPixel(x, y, colour);
      y = Add(y, sy);
    }
  }
}

void RectangleSpinner::Run() {
  TurningStage();
  TwistedStage();
  GyratingStage();
  InvertingStage();
  ConfinedStage();
  ClearDevice();
  SetAllPalette(SavedPalette);
}

void RectangleSpinner::TurningStage() {
  kernelBox = false;
  OpenStage(kTurningCaption);
  s = 1;
  c = 1;
  StartCorners(-200, 80, 60, -15);
  do {
    TurningPass();
  } while (!KeyPressed());
  CheckQuitKey();
}

void RectangleSpinner::TwistedStage() {
  kernelBox = false;
  OpenStage(kTwistedCaption);
  s = 20;
  StartCorners(-200, 80, 60, -15);
  do {
    TwistedPass();
  } while (!KeyPressed());
  CheckQuitKey();
}

void RectangleSpinner::GyratingStage() {
  kernelBox = true;
  OpenStage(kGyratingCaption);
  reverse = false;
  a = 0;
  StartCorners(-300, 180, 160, -115);
  do {
    GyrationFrame();
  } while (!KeyPressed());
  CheckQuitKey();
}

void RectangleSpinner::InvertingStage() {
  kernelBox = true;
  OpenStage(kInvertingCaption);
  reverse = false;
  a = -220;
  c = 1;
  k = 0;
  StartCorners(-200, 80, 60, -15);
  do {
    InversionFrame();
  } while (!KeyPressed());
  CheckQuitKey();
}

// The key that ends this stage stays waiting: the next item's flush throws it away, so Esc here
// does not end the show.
void RectangleSpinner::ConfinedStage() {
  kernelBox = true;
  OpenStage(kConfinedCaption);
  StartCorners(-200, 80, 60, -15);
  do {
    ConfinedPass();
  } while (!KeyPressed());
}

void RectangleSpinner::OpenStage(const char* caption) {
  ClearDevice();
  ShowCaption(caption);
  cx = -70;
  cy = 35;
}

void RectangleSpinner::StartCorners(int16_t left, int16_t top, int16_t right, int16_t bottom) {
  x1 = left;
  y1 = top;
  x2 = right;
  y2 = bottom;
}

void RectangleSpinner::DrawRotatedRectangle() const {
  const PointType p1 = TurnPoint(x1, y1, cx, cy, a);
  const PointType p2 = TurnPoint(x2, y2, cx, cy, a);
  const PointType p3 = TurnPoint(x2, y1, cx, cy, a);
  const PointType p4 = TurnPoint(x1, y2, cx, cy, a);
  if (kernelBox) {
    SetColor(c);
    Rectangle(Add(p1.x, kSpinOriginX), Wrap16(kSpinOriginY - p1.y), Add(p2.x, kSpinOriginX),
              Wrap16(kSpinOriginY - p2.y));
    return;
  }
  // The ends of the first two sides shift along x and those of the last two along y, in
  // opposite directions at the two ends; with h = 0 they are the plain sides.
  const int16_t h = static_cast<int16_t>(s / 2);
  PlotLine(Add(p1.x, -h), p1.y, Add(p3.x, h), p3.y, c);
  PlotLine(Add(p3.x, -h), p3.y, Add(p2.x, h), p2.y, c);
  PlotLine(p2.x, Add(p2.y, h), p4.x, Add(p4.y, -h), c);
  PlotLine(p4.x, Add(p4.y, h), p1.x, Add(p1.y, -h), c);
}

// Index 16 or 17 lies beyond the palette and changes nothing, and a value of 64 or more shows by
// its low six bits; both are the kernel's business.
void RectangleSpinner::PaletteChange() const {
  const int index = Random(GetMaxColor()) + 3;
  SetPalette(index, Random(64) + 3);
}

void RectangleSpinner::Shrink() {
  x1 = Add(x1, 1);
  y1 = Add(y1, -1);
  x2 = Add(x2, -1);
  y2 = Add(y2, 1);
}

void RectangleSpinner::CheckBounds() {
  if (x1 == -320 || y1 == 200 || x2 == 180) reverse = false;
  if (x1 >= 14 || y1 <= -134 || x2 <= -154 || y2 >= 199) reverse = true;
}

void RectangleSpinner::Gyrate() {
  if (reverse) {
    x1 = Add(x1, -1);
    y1 = Add(y1, 1);
    x2 = Add(x2, 1);
    y2 = Add(y2, -1);
  } else {
    Shrink();
  }
}

void RectangleSpinner::AdvanceInversion() {
  a = Add(a, 1);
  k = Add(k, 1);
  if (k % 2 != 0) x1 = Add(x1, 1);
  if (k >= 30) {
    c = WrapU16(c + 1);
    k = 1;
  }
  CheckBounds();
  if (reverse) x1 = Add(x1, -1);
}

void RectangleSpinner::TurningPass() {
  for (a = 0; a <= 180; a = Add(a, 10)) DrawRotatedRectangle();
  c = WrapU16(c + 1);
  Shrink();
  PaletteChange();
}

void RectangleSpinner::TwistedPass() {
  PaletteChange();
  PaletteChange();
  for (a = 0; a <= 180; a = Add(a, 10)) {
    c = Random(GetMaxColor());
    DrawRotatedRectangle();
  }
  Shrink();
  PaletteChange();
}

void RectangleSpinner::GyrationFrame() {
  c = Random(GetMaxColor());
  DrawRotatedRectangle();
  CheckBounds();
  Gyrate();
}

void RectangleSpinner::InversionFrame() {
  DrawRotatedRectangle();
  AdvanceInversion();
}

void RectangleSpinner::ConfinedPass() {
  PaletteChange();
  PaletteChange();
  for (a = 0; a <= 180; a = Add(a, 5)) {
    c = Random(GetMaxColor());
    DrawRotatedRectangle();
  }
  PaletteChange();
}

void RotatingRectangles() {
  RectangleSpinner effect;
  effect.Run();
}

}  // namespace lumo

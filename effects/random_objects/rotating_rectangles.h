// The state and steps behind the rotating rectangles, open to the tests.
//
// The effect works in its own coordinate system: origin at viewport pixel (380, 200), y pointing
// up. A point turns about a centre by a whole-degree angle with the effect's own eight-digit degree
// factor and truncation toward zero, so even a turn by 0 degrees moves some corners by a pixel.
// All positions, angles and counters are 16-bit and wrap.
#pragma once

#include <cstdint>

#include "kernel/graphics.h"

namespace lumo {

// Where the effect's origin lies in the drawing viewport.
inline constexpr int16_t kSpinOriginX = 380;
inline constexpr int16_t kSpinOriginY = 200;

// A value as the 6-byte real type holds it: 40 significant bits, rounded to nearest.
double AsReal48(double value);
// The turning angle in radians for A degrees: 0.01745329 x (360 - A), with 360 - A formed in
// 16 bits, kept as a 6-byte real.
double TurnRadians(int16_t degrees);
// (x, y) turned about (cx, cy) by `degrees` in the effect's coordinates, each coordinate truncated
// toward zero.
PointType TurnPoint(int16_t x, int16_t y, int16_t cx, int16_t cy, int16_t degrees);
// A line in the effect's coordinates, pixel by pixel: the error grows before each pixel and is
// compared with the whole major length, so a diagonal starts one step off in the minor direction.
void PlotLine(int16_t xa, int16_t ya, int16_t xb, int16_t yb, uint16_t colour);

// The locals of RotatingRectangles and its nested operations.
struct RectangleSpinner {
  // The five stages and then the restores; the palette is put back once, at the very end.
  void Run();
  void TurningStage();
  void TwistedStage();
  void GyratingStage();
  void InvertingStage();
  void ConfinedStage();

  void OpenStage(const char* caption);
  void StartCorners(int16_t left, int16_t top, int16_t right, int16_t bottom);

  void DrawRotatedRectangle() const;
  void PaletteChange() const;
  // One pixel off every side, so the rectangle shrinks and later turns inside out.
  void Shrink();
  // The two bound tests shared by the gyrating and the inverting stage.
  void CheckBounds();
  // The gyrating stage's corner step, toward or away from the inside-out extreme.
  void Gyrate();
  // The inverting stage after its rectangle: the angle and colour steps and x1's walk.
  void AdvanceInversion();

  void TurningPass();     // stage 1
  void TwistedPass();     // stage 2
  void GyrationFrame();   // stage 3
  void InversionFrame();  // stage 4
  void ConfinedPass();    // stage 5

  int16_t a = 0;  // the angle in whole degrees
  int16_t cx = -70;
  int16_t cy = 35;
  int16_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;  // two opposite corners
  uint16_t c = 0;                          // the colour; the kernel keeps its low four bits
  int16_t s = 0;                           // the twist width of the pixel-line path
  bool kernelBox = false;                  // upright boxes between two turned corners
  bool reverse = false;
  int16_t k = 0;  // the inverting stage's frame counter
};

}  // namespace lumo

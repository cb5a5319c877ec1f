// Rectangles with move and XOR: five stages of one fixed-size rectangle dropped at a fresh random
// place every frame, in thick lines and random colours.
//
// What tells the stages apart is the write mode each frame draws in: an offset XOR copy, an XOR
// erasure that leaves a diagonal, a stage that slips into XOR after its first frame for good, a
// copy-mode stage of double and single boxes, and bars and 3D bars drawn alternately in copy and
// XOR while the palette changes under them. Nothing moves from frame to frame; every frame places
// its rectangle anew.
#include <cstdint>

#include "effects/random_objects/random_objects.h"
#include "framework/globals.h"
#include "framework/screen.h"
#include "kernel/graphics.h"
#include "pc/console.h"

namespace lumo {

namespace {

constexpr const char* kOffsetCaption = "AN EFFECT CREATED WITH RECTANGLES USING MOVE AND XOR ";
constexpr const char* kDiagonalCaption =
    "ANOTHER EFFECT CREATED WITH RECTANGLES USING MOVE AND XOR ";
constexpr const char* kCrossedCaption =
    "YET ANOTHER EFFECT CREATED WITH RECTANGLES USING MOVE AND XOR ";
constexpr const char* kDoubleCaption = "SOME FAST WRITE RECTANGLES USING MOVE";
constexpr const char* kBarsCaption = "SOME FAST WRITE RECTANGLES, BARS AND 3D BARS";

// Sums of screen coordinates are 16-bit, as the effect computes them.
int16_t At(int value) {
  return Wrap16(value);
}

struct MoveXorRectangles {
  using Frame = void (MoveXorRectangles::*)();

  void Run();
  void RunStage(const char* caption, Frame frame);

  void PickColour() { SetColor(static_cast<uint16_t>(Random(15) + 1)); }
  void Place();
  void Box(int scale) const { Rectangle(x, y, At(x + scale * w), At(y + scale * h)); }

  void OffsetXorFrame();
  void ErasedBoxFrame();
  void CrossedLinesFrame();
  void DoubleBoxFrame();
  void BarsFrame();

  int16_t w = 0;  // the rectangle's size, fixed for the whole effect
  int16_t h = 0;
  int16_t x = 0;  // its top-left corner, drawn afresh every frame
  int16_t y = 0;
  int16_t n = 0;  // frames of the bars stage, odd ones in XOR
};

void MoveXorRectangles::Run() {
  Randomize();
  w = static_cast<int16_t>(GetMaxX() / 10);
  h = static_cast<int16_t>(GetMaxY() / 10);

  RunStage(kOffsetCaption, &MoveXorRectangles::OffsetXorFrame);
  ClearDevice();
  SetWriteMode(kCopyMode);
  RunStage(kDiagonalCaption, &MoveXorRectangles::ErasedBoxFrame);
  ClearDevice();
  SetWriteMode(kCopyMode);
  RunStage(kCrossedCaption, &MoveXorRectangles::CrossedLinesFrame);
  ClearDevice();
  SetWriteMode(kCopyMode);
  RunStage(kDoubleCaption, &MoveXorRectangles::DoubleBoxFrame);
  ClearDevice();

  n = 1;
  RunStage(kBarsCaption, &MoveXorRectangles::BarsFrame);
  SetAllPalette(SavedPalette);
  SetWriteMode(kCopyMode);
}

void MoveXorRectangles::RunStage(const char* caption, Frame frame) {
  ShowCaption(caption);
  SetLineStyle(kSolidLine, 0, kThickWidth);
  do {
    (this->*frame)();
  } while (!KeyPressed());
  CheckQuitKey();
}

// The limits are the full screen's although the drawing area is smaller, so boxes near the right
// and bottom edges are partly clipped.
void MoveXorRectangles::Place() {
  x = static_cast<int16_t>(Random(static_cast<uint16_t>(GetMaxX() - w)));
  y = static_cast<int16_t>(Random(static_cast<uint16_t>(GetMaxY() - h)));
}

// The XOR copy shares the right and bottom edges, which cancel, and leaves its own left and top
// edges beside those of the box.
void MoveXorRectangles::OffsetXorFrame() {
  PickColour();
  SetWriteMode(kCopyMode);
  Place();
  Box(1);
  Delay(10);
  SetWriteMode(kXorMode);
  Rectangle(At(x + 2), At(y - 3), At(x + w), At(y + h));
}

// The box flashes and is XORed away; only its XOR diagonal stays.
void MoveXorRectangles::ErasedBoxFrame() {
  PickColour();
  SetWriteMode(kCopyMode);
  Place();
  Box(1);
  Delay(10);
  SetWriteMode(kXorMode);
  Box(1);
  Line(x, y, At(x + w), At(y + h));
}

// Copy mode holds only for the first frame's box and first line; every later frame is XOR, so its
// box cancels and both lines stay. The first line starts from the corner with x and y swapped.
void MoveXorRectangles::CrossedLinesFrame() {
  PickColour();
  Place();
  Box(1);
  Line(y, x, At(y + 2 * w), At(x + h));
  Delay(10);
  SetWriteMode(kXorMode);
  Box(1);
  Line(x, y, At(x + 2 * w), At(y + h));
}

void MoveXorRectangles::DoubleBoxFrame() {
  PickColour();
  Place();
  Box(2);
  Delay(10);
  Box(1);
}

// Palette index 16 or 17 is beyond the palette and changes nothing, and a colour value of 64 or
// more shows by its low six bits; both are left to the kernel. The 3D bar stands on the box's
// corner with x and y swapped.
void MoveXorRectangles::BarsFrame() {
  n = At(n + 1);
  SetWriteMode(n % 2 != 0 ? kXorMode : kCopyMode);
  const int paletteIndex = Random(GetMaxColor()) + 3;
  SetPalette(paletteIndex, Random(64) + 3);
  SetFillStyle(kSolidFill, Random(GetMaxColor()));
  PickColour();
  Place();
  Box(1);
  Bar(x, y, At(x + w), At(y + h));
  Bar3D(y, x, At(x + w), At(y + h), Random(18), true);
}

}  // namespace

void RectanglesMoveXor() {
  MoveXorRectangles effect;
  effect.Run();
}

}  // namespace lumo

// The pulsating object and the elliptical flower: fans of full ellipses whose centre walks
// diagonally one pixel at a time while one radius shrinks and the other grows.
//
// The flower's first stage is animated only by cycling the palette, with 32-bit bounds that the
// loop compares as 16-bit signed numbers, so after a couple of thousand passes the cycling stalls
// for long stretches. A key ends that cycling with a flush rather than a key check, so Esc there
// only moves on to the second stage.
#include "effects/ellipse_and_circle/ellipse_and_circle.h"
#include "effects/ellipse_and_circle/ellipse_arithmetic.h"
#include "framework/globals.h"
#include "framework/screen.h"
#include "kernel/graphics.h"
#include "pc/console.h"

namespace lumo {

namespace {

constexpr int16_t kFanLength = 40;

// The centre both effects work about.
struct FanCentre {
  int16_t cx = static_cast<int16_t>(GetMaxX() / 2);
  int16_t cy = static_cast<int16_t>(GetMaxY() / 2 - 10);

  void FullEllipse(int x, int y, int16_t xr, int16_t yr) const {
    Ellipse(Wrap16(x), Wrap16(y), 0, 360, static_cast<uint16_t>(xr), static_cast<uint16_t>(yr));
  }
};

// The locals of the pulsating object: its two radii, carried from one cycle to the next.
struct PulsatingFan : FanCentre {
  // Out and back along the same diagonal, radii one step apart, so every cycle ends where it
  // began; a colour of 0 paints a half black.
  void Cycle() {
    SetColor(Random(GetMaxColor()));
    for (int16_t j = 1; j <= kFanLength; ++j) {
      --xr;
      ++yr;
      FullEllipse(cx - j, cy - j, xr, yr);
    }
    SetColor(Random(GetMaxColor()));
    for (int16_t j = kFanLength; j >= 1; --j) {
      ++xr;
      --yr;
      FullEllipse(cx - j, cy - j, xr, yr);
    }
  }

  int16_t xr = 75;
  int16_t yr = 75;
};

struct Fan {
  uint16_t colour;
  int sx, sy;    // the direction the centre walks in
  int dxr, dyr;  // the radii's change before each ellipse
};

constexpr Fan kPetals[] = {
    {1, -1, -1, -1, +1}, {2, +1, +1, -1, +1}, {3, +1, -1, -1, +1}, {14, -1, +1, -1, +1},
    {5, -1, -1, +1, -1}, {6, +1, +1, +1, -1}, {9, +1, -1, +1, -1}, {4, -1, +1, +1, -1},
};

// One family of the second picture: every other step draws, but every step picks a colour.
struct Family {
  int dx, dy;  // the centre, from the flower's centre
  int16_t startXr;
  int16_t yr0;
  int16_t steps;
  uint16_t colourRange;  // 0 stands for GetMaxColor
};

constexpr Family kFamilies[] = {
    {0, 0, 75, 95, 71, 0},     {-230, -70, 35, 55, 41, 4}, {230, 70, 35, 55, 41, 6},
    {-230, 70, 35, 55, 41, 8}, {230, -70, 35, 55, 41, 10},
};

// The locals of the flower.
struct Flower : FanCentre {
  void DrawPetal(const Fan& fan) const {
    SetColor(fan.colour);
    int16_t xr = 75;
    int16_t yr = 75;
    for (int16_t j = 1; j <= kFanLength; ++j) {
      xr = static_cast<int16_t>(xr + fan.dxr);
      yr = static_cast<int16_t>(yr + fan.dyr);
      FullEllipse(cx + fan.sx * j, cy + fan.sy * j, xr, yr);
    }
  }

  // Forty-five concentric circles, the first yellow and each later one in a random colour.
  void DrawCentreRing() const {
    int16_t r = 75;
    SetColor(14);
    for (int16_t j = 1; j <= 45; ++j) {
      --r;
      FullEllipse(cx, cy, r, r);
      SetColor(Random(GetMaxColor()));
    }
  }

  void DrawFamily(const Family& family) const {
    const uint16_t range = family.colourRange == 0 ? GetMaxColor() : family.colourRange;
    int16_t xr = family.startXr;
    for (int16_t j = 1; j <= family.steps; ++j) {
      ++xr;
      if (j % 2 == 1) {
        FullEllipse(cx + family.dx, cy + family.dy, xr, static_cast<int16_t>(family.yr0 - j));
      }
      SetColor(static_cast<uint16_t>(Random(range) + 1));
    }
  }
};

}  // namespace

void FlowerPaletteCycle::Pass() {
  // A 16-bit signed loop over the low halves of the bounds: no step once L1's low half is larger.
  const int16_t first = Wrap16(l1);
  const int16_t last = Wrap16(l2);
  for (int32_t j = first; j <= last; ++j) {
    k = Wrap16(k + 1);
    if (k == 0) k = 1;
    // Indices past 15 and negative colours are ignored, so at most 15 calls of a pass count.
    SetPalette(k, Wrap8(j));
  }
  l1 = Wrap32(int64_t{l1} + 8);
  l2 = Wrap32(int64_t{l2} + 16);
  k = 0;
}

void PulsatingObject() {
  ShowCaption("A PULSATING OBJECT OF UNKNOWN ORIGIN");
  PulsatingFan fan;
  do {
    fan.Cycle();
  } while (!KeyPressed());
  CheckQuitKey();
}

void EllipticalFlower() {
  FlowerPaletteCycle cycle;
  cycle.k = 2;
  ShowCaption("AN ELLIPTICAL FLOWER IN AN ARRAY OF COLORS");
  const Flower flower;
  for (const Fan& petal : kPetals) flower.DrawPetal(petal);
  flower.DrawCentreRing();
  do {
    cycle.Pass();
  } while (!KeyPressed());
  // Discards the key, Esc included: here it only moves the show on.
  FlushKeyboard();
  SetAllPalette(SavedPalette);

  ShowCaption("MEANDERING ELLIPSES DEVOID OF FIXED ASPECT");
  for (const Family& family : kFamilies) flower.DrawFamily(family);
  WaitKeyOrQuit();
}

}  // namespace lumo

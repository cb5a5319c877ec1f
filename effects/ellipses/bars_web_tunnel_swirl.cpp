// Three effects: 3-D bars dropped one by one, the elliptical web of vectors and the pulsating
// tunnel.
//
// The bars and the web leave the palette alone; the tunnel flashes palette entries with values the
// adapter only partly honours (index 16, colours up to 127) and puts the saved palette back after
// its key. The tunnel looks at the keyboard once per whole cycle of rings and pillars, so a key
// waits for the running cycle to finish.
#include <cmath>
#include <numbers>

#include "effects/common/random_draws.h"
#include "effects/ellipses/ellipse_effects.h"
#include "effects/ellipses/ellipse_parts.h"
#include "framework/globals.h"
#include "framework/screen.h"
#include "kernel/graphics.h"
#include "pc/console.h"

namespace lumo {

// ---- Bars in slow motion ----

void BarsInSlowMotion() {
  ShowCaption("3-D BARS IN SLOW MOTION");
  do {
    const int16_t y1 = RandomBelow(300);
    const int16_t y2 = RandomBelow(300);
    const int16_t x1 = RandomBelow(600);
    const int16_t x2 = RandomBelow(600);
    SetColor(RandomColour());
    // The face is always painted in the background colour, so each bar hides what lay beneath.
    SetFillStyle(static_cast<uint16_t>(Random(11) + 1), 0);
    Bar3D(x1, y1, x2, y2, 10, true);
    Delay(100);
  } while (!KeyPressed());
  CheckQuitKey();
}

// ---- The elliptical web ----

int16_t AspectScale(int16_t v, uint16_t xAsp, uint16_t yAsp) {
  if (yAsp == 0) return 0;
  const int32_t product = Wrap32(int64_t{v} * int64_t{xAsp});
  return Wrap16(product / int32_t{yAsp});
}

int16_t WebBaseRadius(int16_t cy, int16_t height, uint16_t xAsp, uint16_t yAsp) {
  int16_t r = cy;
  // The bound on r only guards against an aspect pair that never lets the test fail.
  while (r < INT16_MAX && cy + AspectScale(r, xAsp, yAsp) < height - 20) ++r;
  return r;
}

std::array<PointType, kWebPoints> WebPoints(int16_t cx, int16_t cy, int16_t r, uint16_t xAsp,
                                            uint16_t yAsp) {
  std::array<PointType, kWebPoints> points{};
  for (int i = 0; i < kWebPoints; ++i) {
    const double t = std::numbers::pi * (24 * i) / 180;
    const int32_t dx = Round(1.52 * r * std::cos(t));
    const int32_t dy = Round(r * std::sin(t) / 1.52);
    points[static_cast<size_t>(i)] = {Wrap16(cx + dx),
                                      Wrap16(cy - AspectScale(Wrap16(dy), xAsp, yAsp))};
  }
  return points;
}

void EllipticalWeb() {
  ShowCaption("AN ELLIPTICAL WEB OF VECTORS");
  uint16_t xAsp = 0;
  uint16_t yAsp = 0;
  GetAspectRatio(xAsp, yAsp);
  ViewPortType vp;
  GetViewSettings(vp);
  const auto cx = static_cast<int16_t>((vp.x2 - vp.x1) / 2);
  const auto cy = static_cast<int16_t>((vp.y2 - vp.y1) / 2);
  const int16_t r = WebBaseRadius(cy, static_cast<int16_t>(vp.y2 - vp.y1), xAsp, yAsp);
  const std::array<PointType, kWebPoints> points = WebPoints(cx, cy, r, xAsp, yAsp);
  // Every pair is joined once, and each point with itself, which plots it.
  for (size_t i = 0; i < points.size(); ++i) {
    for (size_t j = i; j < points.size(); ++j) {
      SetColor(RandomColour());
      MoveTo(points[i].x, points[i].y);
      LineTo(points[j].x, points[j].y);
    }
  }
  WaitKeyOrQuit();
}

// ---- The tunnel ----

std::array<TunnelPillar, kTunnelPillars> TunnelPillars() {
  std::array<TunnelPillar, kTunnelPillars> pillars{};
  int16_t d = 0;
  for (int16_t i = 1; i <= kTunnelPillars; ++i) {
    pillars[static_cast<size_t>(i - 1)] = {static_cast<int16_t>(30 + d), static_cast<uint16_t>(i),
                                           static_cast<uint16_t>(i + d - 1)};
    d = static_cast<int16_t>(d + (i < 5 ? 16 : 22));
  }
  return pillars;
}

namespace {

// The locals of the tunnel: the ring that walks down the screen and the screen centre the pillars
// stand about.
struct Tunnel {
  void ResetRing() {
    ringY = 8;
    ringXRadius = 180;
  }

  // A solid ring in a fresh colour; the flood stays inside the outline it has just drawn.
  void DrawRing() const {
    const uint16_t c = RandomColour();
    SetColor(c);
    Ellipse(320, ringY, 0, 360, static_cast<uint16_t>(ringXRadius), 5);
    SetFillStyle(kSolidFill, c);
    FloodFill(320, ringY, c);
  }

  static void PaletteFlash() {
    // Index 16 is beyond the palette and changes nothing; colours above 63 keep six bits.
    const int index = Random(16) + 1;
    const int colour = Random(127) + 1;
    SetPalette(index, colour);
  }

  void DrawPillar(int16_t x, const TunnelPillar& pillar) const {
    const uint16_t c = RandomColour();
    SetColor(c);
    SetFillStyle(kSolidFill, c);
    const auto y = static_cast<int16_t>(cy + 3);
    Ellipse(x, y, 0, 360, pillar.xRadius, pillar.yRadius);
    FloodFill(x, y, c);
  }

  // Thirteen rings narrowing down to the middle of the screen, thirteen widening below it, then
  // nine pairs of pillars spreading out from the centre: 46 palette flashes in all.
  void Cycle() {
    do {
      DrawRing();
      ringY = static_cast<int16_t>(ringY + 13);
      ringXRadius = static_cast<int16_t>(ringXRadius - 13);
      PaletteFlash();
    } while (ringXRadius > 20);
    PaletteFlash();
    do {
      DrawRing();
      ringY = static_cast<int16_t>(ringY + 13);
      ringXRadius = static_cast<int16_t>(ringXRadius + 13);
      PaletteFlash();
    } while (ringXRadius < 180);
    PaletteFlash();
    ResetRing();
    for (const TunnelPillar& pillar : TunnelPillars()) {
      DrawPillar(static_cast<int16_t>(cx - pillar.offset), pillar);
      PaletteFlash();
      DrawPillar(static_cast<int16_t>(cx + pillar.offset), pillar);
      PaletteFlash();
    }
  }

  int16_t cx = static_cast<int16_t>(GetMaxX() / 2);
  int16_t cy = static_cast<int16_t>(GetMaxY() / 2);
  int16_t ringY = 8;
  int16_t ringXRadius = 180;
};

}  // namespace

void TunnelPulsations() {
  ShowCaption("PULSATIONS FROM THE TUNNEL");
  Tunnel tunnel;
  do {
    tunnel.Cycle();
  } while (!KeyPressed());
  CheckQuitKey();
  SetAllPalette(SavedPalette);
}

}  // namespace lumo

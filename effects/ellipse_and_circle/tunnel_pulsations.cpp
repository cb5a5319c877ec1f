// Pulsations from the tunnel: solid rings that narrow down to the middle of the screen and widen
// below it, then pairs of solid pillars spreading out from the centre, each in a fresh colour and
// each followed by a palette flash. The flashes use values the adapter only partly honours (index
// 16, colours up to 127), and the saved palette comes back after the key. The tunnel looks at the
// keyboard once per whole cycle of rings and pillars, so a key waits for the running cycle to end.
#include "effects/common/random_draws.h"
#include "effects/ellipse_and_circle/ellipse_and_circle.h"
#include "effects/ellipse_and_circle/ellipse_arithmetic.h"
#include "framework/globals.h"
#include "framework/screen.h"
#include "kernel/graphics.h"
#include "pc/console.h"

namespace lumo {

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

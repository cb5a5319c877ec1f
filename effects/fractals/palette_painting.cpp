// Palette painting: a grid of solid tiles, one palette entry after another, then a storm of random
// palette changes that makes every pixel on screen flicker, background included, without a single
// pixel being redrawn. The tile loops run far past the drawing area on purpose: only the first
// seven columns and five rows show, and each row of ten advances the colour by ten.
#include "effects/fractals/fractals.h"
#include "framework/globals.h"
#include "framework/screen.h"
#include "kernel/graphics.h"
#include "pc/console.h"

namespace lumo {

namespace {

// The locals of the effect: the tile pitch, the tile corner and the running tile colour.
struct TileGrid {
  int16_t w = 0;
  int16_t h = 0;
  int16_t x = 0;
  int16_t y = 0;
  uint16_t c = 0;

  explicit TileGrid(const ViewPortType& vp)
      : w(static_cast<int16_t>((vp.x2 - vp.x1) / 7)),
        h(static_cast<int16_t>((vp.y2 - vp.y1) / 5)) {}

  void PaintTile() {
    SetFillStyle(kSolidFill, c);
    Bar(x, y, Wrap16(x + w - 2), Wrap16(y + h - 2));
    x = Wrap16(x + w + 1);
    c = WrapU16((c + 1) % (GetMaxColor() + 1));
  }

  void Paint() {
    for (int row = 1; row <= 15; ++row) {
      for (int column = 1; column <= 10; ++column) PaintTile();
      x = 0;
      y = Wrap16(y + h + 1);
    }
  }
};

void PaletteStorm() {
  do {
    const auto index = static_cast<int>(Random(static_cast<uint16_t>(GetMaxColor() + 1)));
    SetPalette(index, static_cast<int>(Random(65)));
  } while (!KeyPressed());
}

}  // namespace

void PalettePainting() {
  ShowCaption("LAST BUT NOT LEAST SOMETHING TO PAINT YOUR PALETTE");
  ViewPortType vp;
  GetViewSettings(vp);
  TileGrid tiles(vp);
  tiles.Paint();
  PaletteStorm();
  // Put back before the key is read, so the palette is whole again even when Esc ends the show.
  SetAllPalette(SavedPalette);
  CheckQuitKey();
}

}  // namespace lumo

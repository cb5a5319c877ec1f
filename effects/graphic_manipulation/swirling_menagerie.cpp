// The swirling menagerie: a fan of lines from the screen centre to a tip that jumps about in a
// direction turned by 2 radians every frame, its colour and one palette entry changing every 500
// frames. The tip's x is chopped and its y rounded, and that difference is what makes the figure
// drift; it is placed afresh every 14500 frames. The palette flashes use colours up to 127, which
// the adapter only partly honours, and the saved palette comes back after the key.
#include <cmath>

#include "effects/common/random_draws.h"
#include "effects/graphic_manipulation/graphic_manipulation.h"
#include "framework/globals.h"
#include "framework/screen.h"
#include "kernel/graphics.h"
#include "pc/console.h"

namespace lumo {

namespace {

// The locals of the swirl: a hub, a tip that jumps |R| pixels in a direction turned by 2 radians
// each frame, and the counters that pace the colour changes and the restarts.
struct Swirl {
  void PlaceFigure(int16_t lengthAdjust) {
    hx = static_cast<int16_t>(GetMaxX() / 2);
    hy = static_cast<int16_t>(GetMaxY() / 2);
    x = static_cast<int16_t>(hx + 360);
    y = static_cast<int16_t>(hy / 2);
    stepLength = Wrap16(y - x + lengthAdjust);
    theta = 721;
  }

  void Frame() {
    theta = Wrap16(theta - 2);
    Line(hx, hy, x, y);
    // x is chopped and y rounded; the difference is what makes the figure drift.
    x = Wrap16(x + Trunc(std::sin(static_cast<double>(theta)) * stepLength));
    y = Wrap16(y + Round(std::cos(static_cast<double>(theta)) * stepLength));
    p = Wrap16(p + 1);
    q = Wrap16(q + 1);
    if (p >= 500) {
      p = 0;
      const int index = RandomColour();
      const int colour = Random(127) + 1;
      SetPalette(index, colour);
      // Never wrapped: past 15 the kernel's four bits make the lines black for a while.
      k = Wrap16(k + 1);
      SetColor(static_cast<uint16_t>(k));
    }
    if (q >= 14500) {
      PlaceFigure(-20);
      q = 0;
    }
  }

  int16_t hx = 0, hy = 0;
  int16_t x = 0, y = 0;
  int16_t stepLength = 0;
  int16_t theta = 0;
  int16_t k = 1;
  int16_t p = 1;
  int16_t q = 1;
};

}  // namespace

void SwirlingMenagerie() {
  ShowCaption("A SWIRLING MENAGERIE OF COLOR AND ILLUSION");
  Swirl swirl;
  swirl.PlaceFigure(0);
  SetColor(1);
  do {
    swirl.Frame();
  } while (!KeyPressed());
  CheckQuitKey();
  SetAllPalette(SavedPalette);
}

}  // namespace lumo

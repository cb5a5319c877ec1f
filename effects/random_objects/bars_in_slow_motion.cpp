// 3-D bars in slow motion: one bar every 100 ms at a random place, in a random outline colour and
// fill pattern, until a key is waiting. Both rows are drawn before both columns, and that order of
// the draws is part of the picture.
#include "effects/common/random_draws.h"
#include "effects/random_objects/random_objects.h"
#include "framework/screen.h"
#include "kernel/graphics.h"
#include "pc/console.h"

namespace lumo {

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

}  // namespace lumo

// Just totally tubular: 180 circles fanning out from the top-left corner and 180 from the top
// right, each in a random colour, each centred as far from the top as its radius. It is a fixed
// picture, drawn without looking at the keyboard; the wait for a key at the end flushes first, so
// whatever was typed while it drew is discarded.
#include <cstdint>

#include "effects/common/random_draws.h"
#include "effects/ellipse_and_circle/ellipse_and_circle.h"
#include "framework/screen.h"
#include "kernel/graphics.h"
#include "pc/console.h"

namespace lumo {

void TotallyTubular() {
  ShowCaption("JUST....TOTALLY TUBULAR");
  for (int16_t i = 1; i <= 180; ++i) {
    SetColor(RandomColour());
    Circle(i, i, static_cast<uint16_t>(i));
  }
  for (int16_t i = 1; i <= 180; ++i) {
    SetColor(RandomColour());
    Circle(static_cast<int16_t>(640 - i), i, static_cast<uint16_t>(i));
  }
  WaitKeyOrQuit();
}

}  // namespace lumo

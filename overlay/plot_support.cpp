// What the plots and the other overlaid sequences share: the size of the area they fill, the
// charge for their floating-point arithmetic, the key look between plot lines and the building of
// EGA colours from their channel levels.
//
// The floating-point charge is what makes a plot take the time it took on the machine being
// emulated: the clock prices each operation by whether a coprocessor does it or the run-time
// library's software emulation.
#include "framework/screen.h"
#include "kernel/cost.h"
#include "kernel/graphics.h"
#include "overlay/sequences.h"
#include "pc/console.h"

namespace lumo::overlay {

AreaSize ViewportSize() {
  ViewPortType viewport;
  GetViewSettings(viewport);
  return {static_cast<int16_t>(viewport.x2 - viewport.x1 + 1),
          static_cast<int16_t>(viewport.y2 - viewport.y1 + 1)};
}

void ChargeFloatOps(uint32_t count) {
  ReportWork(Work::FloatOp, count);
}

void LookAtKeysBetweenLines() {
  if (KeyPressed()) LookForQuitKey();
}

uint8_t EgaColour(uint8_t red, uint8_t green, uint8_t blue) {
  // Each channel's level 0..3 is two bits: the 2/3-intensity bit (low three bits of the colour
  // number) and the 1/3-intensity bit (high three).
  auto bits = [](uint8_t level, uint8_t channel) {
    return static_cast<uint8_t>(((level >> 1) & 1) << channel | (level & 1) << (channel + 3));
  };
  return static_cast<uint8_t>(bits(red, 2) | bits(green, 1) | bits(blue, 0));
}

uint8_t ChannelLevel(uint8_t colour, uint8_t channel) {
  return static_cast<uint8_t>(((colour >> channel) & 1) << 1 | ((colour >> (channel + 3)) & 1));
}

}  // namespace lumo::overlay

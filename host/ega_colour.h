// The 64 colours of the EGA palette as 8-bit RGB, for every writer and scaler.
#pragma once

#include <cstdint>

namespace lumo {

// The 8-bit RGB value of one 6-bit EGA colour number (rgbRGB): channels 00, 55, AA or FF.
struct Rgb {
  uint8_t r = 0, g = 0, b = 0;
  bool operator==(const Rgb&) const = default;
};
Rgb EgaColourToRgb(uint8_t egaColour);

}  // namespace lumo

// The 64 colours of the EGA palette as 8-bit RGB. Kept apart from the PNG writer, which needs
// libpng, so that the scalers build wherever the show does, the WebAssembly module included.
#include "host/ega_colour.h"

namespace lumo {

namespace {

// Two bits of intensity per channel: the 2/3 bit and the 1/3 bit of the rgbRGB colour.
uint8_t Channel(uint8_t egaColour, int primaryBit, int secondaryBit) {
  const int level = ((egaColour >> primaryBit) & 1) * 2 + ((egaColour >> secondaryBit) & 1);
  return static_cast<uint8_t>(level * 0x55);
}

}  // namespace

Rgb EgaColourToRgb(uint8_t egaColour) {
  return Rgb{Channel(egaColour, 2, 5), Channel(egaColour, 1, 4), Channel(egaColour, 0, 3)};
}

}  // namespace lumo

// The fractal group, behind the "Of Fractals" card: the webs of levels 1 to 6, and the palette
// painting that closes the show before its closing screen. The fractal plots before the webs are
// an overlaid sequence, not an effect of this folder.
#pragma once

#include <cstdint>

namespace lumo {

void FractalWeb(int16_t level);
void PalettePainting();

}  // namespace lumo

// The curve, fractal web and palette effects.
#pragma once

#include <cstdint>

namespace lumo {

void FractalWeb(int16_t level);
void Worm();
void WrigglingMass();
void WaveForms();
void PalettePainting();

}  // namespace lumo

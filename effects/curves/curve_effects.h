// The curve, fractal and palette group.
#pragma once

#include <cstdint>

namespace lumo {

void FractalWeb(int16_t level);
// The recursive square and circle fractal with argument row `call` (1..13) of its table.
void RecursiveFractal(int call);
void Worm();
void WrigglingMass();
void WaveForms();
void PalettePainting();

}  // namespace lumo

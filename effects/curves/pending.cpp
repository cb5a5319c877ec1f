// Empty stand-ins for this group's entry points while they are being written; each is removed
// when its effect lands.
#include "effects/curves/curve_effects.h"

namespace lumo {

void FractalWeb(int16_t) {}
void RecursiveFractal(int) {}
void Worm() {}
void WrigglingMass() {}
void WaveForms() {}
void PalettePainting() {}

}  // namespace lumo

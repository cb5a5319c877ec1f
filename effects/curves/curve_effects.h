// The worm, the wriggling mass and the wave forms.
#pragma once

#include <cstdint>

namespace lumo {

void Worm();
void WrigglingMass();
void WaveForms();

}  // namespace lumo

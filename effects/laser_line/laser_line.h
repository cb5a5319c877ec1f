// The laser-line group, behind the "Of The Laser Line" card, in show order: bouncing mirrored
// lines with trails and a fixed picture of line arrays.
#pragma once

#include <cstdint>

namespace lumo {

void LaserLineFantasy();
void ArraysOfLines();
void KaleidoscopeTitle();
void Kaleidoscope();
void MyKaleidoscopeTitle();
void LaserKaleidoscope(int16_t trailLength);

}  // namespace lumo

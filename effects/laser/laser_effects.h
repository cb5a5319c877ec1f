// The laser-line and kaleidoscope group: bouncing mirrored lines with trails.
#pragma once

#include <cstdint>

namespace lumo {

void LaserLineFantasy();
void KaleidoscopeTitle();
void Kaleidoscope();
void MyKaleidoscopeTitle();
void LaserKaleidoscope(int16_t trailLength);

}  // namespace lumo

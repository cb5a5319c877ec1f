// Empty stand-ins for this group's entry points while they are being written; each is removed
// when its effect lands.
#include "effects/laser/laser_effects.h"

namespace lumo {

void LaserLineFantasy() {}
void KaleidoscopeTitle() {}
void Kaleidoscope() {}
void MyKaleidoscopeTitle() {}
void LaserKaleidoscope(int16_t) {}

}  // namespace lumo

// Empty stand-ins for this group's entry points while they are being written; each is removed
// when its effect lands.
#include "effects/ellipses/ellipse_effects.h"

namespace lumo {

void BarsInSlowMotion() {}
void EllipticalWeb() {}
void TunnelPulsations() {}
void SwirlingMenagerie() {}
void OrbOfRandomness() {}
void CircularMotionTitle() {}
void CircularMotion() {}
void SaturnAndMoons() {}
void PulsatingObject() {}
void EllipticalFlower() {}

}  // namespace lumo

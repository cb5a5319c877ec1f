// The ellipse, circle and orbit group.
#pragma once

namespace lumo {

void BarsInSlowMotion();
void EllipticalWeb();
void TunnelPulsations();
void SwirlingMenagerie();
void OrbOfRandomness();
void CircularMotionTitle();
void CircularMotion();
void SaturnAndMoons();
void PulsatingObject();
void EllipticalFlower();

}  // namespace lumo

// The ellipse and circle group, and the 3-D bars.
#pragma once

namespace lumo {

void BarsInSlowMotion();
void EllipticalWeb();
void TunnelPulsations();
void SaturnAndMoons();
void PulsatingObject();
void EllipticalFlower();

}  // namespace lumo

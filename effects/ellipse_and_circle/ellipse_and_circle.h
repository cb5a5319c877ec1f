// The ellipse and circle group, behind the "Of The Ellipse And Circle" card, in show order.
#pragma once

namespace lumo {

void PulsatingObject();
void EllipticalFlower();
void TotallyTubular();
void ArcsAndPartialEllipses();
void EllipticalWeb();
void TunnelPulsations();
void SaturnAndMoons();

}  // namespace lumo

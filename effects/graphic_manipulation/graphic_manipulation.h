// The graphic-manipulation group, behind the "Graphic Manipulation" card, in show order. The
// quadric surface plots between the bars and the wave forms are an overlaid sequence, not an
// effect of this folder.
#pragma once

namespace lumo {

void Worm();
void WrigglingMass();
void SwirlingMenagerie();
void OrbOfRandomness();
void PatternsOn3DBars();
void WaveForms();
void CircularMotionTitle();
void CircularMotion();

}  // namespace lumo

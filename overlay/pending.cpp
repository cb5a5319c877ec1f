// Empty stand-ins for the overlaid sequences still being written.
#include "overlay/sequences.h"

namespace lumo::overlay {

void QuadricSurfacePlots() {}
void HummingbirdAnimation() {}
void FractalPlots() {}
void LastOverlaidSequence() {}

}  // namespace lumo::overlay

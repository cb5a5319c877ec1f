// The five sequences kept in the overlay file, as the module's own code sees them.
#pragma once

namespace lumo::overlay {

void OpeningSequence();
void QuadricSurfacePlots();
void HummingbirdAnimation();
void FractalPlots();
void LastOverlaidSequence();

}  // namespace lumo::overlay

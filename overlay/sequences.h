// The five sequences kept in the overlay file, as the module's own code sees them.
#pragma once

#include <cstdint>

namespace lumo::overlay {

void OpeningSequence();
void QuadricSurfacePlots();
void HummingbirdAnimation();
void FractalPlots();
void LastOverlaidSequence();

// The width and height of the viewport in force, which the plots fill.
struct AreaSize {
  int16_t width = 0;
  int16_t height = 0;
};
AreaSize ViewportSize();

}  // namespace lumo::overlay

// What LUMO87.OVR exports: the build identifier the program checks before it trusts the module,
// and the five sequences under plain C names so the overlay manager can find them.
#include "build_id.h"
#include "overlay/sequences.h"

extern "C" {

__attribute__((visibility("default"))) const char* LumoOverlayBuildId() {
  return LUMO_BUILD_ID;
}

__attribute__((visibility("default"))) void LumoOverlayOpeningSequence() {
  lumo::overlay::OpeningSequence();
}
__attribute__((visibility("default"))) void LumoOverlayQuadricSurfacePlots() {
  lumo::overlay::QuadricSurfacePlots();
}
__attribute__((visibility("default"))) void LumoOverlayHummingbirdAnimation() {
  lumo::overlay::HummingbirdAnimation();
}
__attribute__((visibility("default"))) void LumoOverlayFractalPlots() {
  lumo::overlay::FractalPlots();
}
__attribute__((visibility("default"))) void LumoOverlayLastOverlaidSequence() {
  lumo::overlay::LastOverlaidSequence();
}

}  // extern "C"

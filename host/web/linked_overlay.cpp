// The overlay manager of the browser build, where there is no file to load: the five overlaid
// sequences are linked into the module, under the same C names the overlay file exports.
//
// Start-up still asks the manager as on a PC and gets the answers a good overlay file gives: 0,
// so the show prints "Overlay Initialization Successful". The build identity is compared all the
// same, so a module linked from another build's sequences is refused as a manager error.
#include <cstring>
#include <string>

#include "pc/console.h"
#include "pc/machine.h"
#include "pc/overlay.h"
#include "pc/overlay_memory.h"

extern "C" {
const char* LumoOverlayBuildId();
void LumoOverlayOpeningSequence();
void LumoOverlayQuadricSurfacePlots();
void LumoOverlayHummingbirdAnimation();
void LumoOverlayFractalPlots();
void LumoOverlayLastOverlaidSequence();
}

namespace lumo {

namespace {

struct LinkedOverlayState {
  bool ready = false;
  int16_t result = kOverlayOk;
};

LinkedOverlayState& State() {
  static LinkedOverlayState state;
  return state;
}

template <void (*Entry)()>
void CallIfReady() {
  if (State().ready) Entry();
}

}  // namespace

void SetOverlayDirectory(const std::string& /*directory*/) {}

void OvrInit(const std::string& /*fileName*/) {
  LinkedOverlayState& state = State();
  state.ready = std::strcmp(LumoOverlayBuildId(), ProgramBuildId()) == 0;
  state.result = state.ready ? kOverlayOk : kOverlayError;
}

int16_t OvrResult() {
  return State().result;
}

void OvrInitEms() {
  State().result = MoveOverlaysToExpandedMemory();
}

void OvrSetBuf(uint32_t /*size*/) {
  State().result = kOverlayOk;
}

void OvrClose() {
  State().ready = false;
}

void OpeningSequence() {
  CallIfReady<LumoOverlayOpeningSequence>();
}
void QuadricSurfacePlots() {
  CallIfReady<LumoOverlayQuadricSurfacePlots>();
}
void HummingbirdAnimation() {
  CallIfReady<LumoOverlayHummingbirdAnimation>();
}
void FractalPlots() {
  CallIfReady<LumoOverlayFractalPlots>();
}
void LastOverlaidSequence() {
  CallIfReady<LumoOverlayLastOverlaidSequence>();
}

}  // namespace lumo

// The display back end the emulated clock hands its frames to. The program installs one at start
// (the player's window or the headless back end); with none, frames go nowhere and no keys arrive.
#include "pc/display.h"

namespace lumo {

namespace {
constinit thread_local DisplayBackend* currentBackend = nullptr;
}  // namespace

void SetDisplayBackend(DisplayBackend* backend) {
  currentBackend = backend;
}

DisplayBackend* CurrentDisplayBackend() {
  return currentBackend;
}

}  // namespace lumo

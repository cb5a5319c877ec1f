// Expanded memory for the overlaid code, answered from the machine profile.
#include "pc/overlay_memory.h"

#include "pc/console.h"
#include "pc/machine.h"
#include "pc/overlay.h"

namespace lumo {

namespace {

ExitProcedure& ExitProcBeforeEms() {
  thread_local ExitProcedure proc = nullptr;
  return proc;
}

void ReleaseExpandedMemory() {
  SetExitProc(ExitProcBeforeEms());
  ExitProcBeforeEms() = nullptr;
}

}  // namespace

int16_t MoveOverlaysToExpandedMemory() {
  if (!CurrentMachine().emsPresent) return kOverlayNoEmsDriver;
  // Once the code is in expanded memory the manager must give that memory back on every way out.
  if (GetExitProc() != ReleaseExpandedMemory) {
    ExitProcBeforeEms() = GetExitProc();
    SetExitProc(ReleaseExpandedMemory);
  }
  return kOverlayOk;
}

}  // namespace lumo

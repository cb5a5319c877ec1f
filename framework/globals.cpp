// The framework globals: the few values the whole run shares. They are written only by start-up,
// the plot title cards, the processor probe and the hummingbird step.
#include "framework/globals.h"

namespace lumo {

constinit thread_local int16_t GraphDriver = 0;
constinit thread_local int16_t GraphMode = 0;
constinit thread_local PaletteType SavedPalette;
constinit thread_local uint16_t SavedTextMode = 0;
constinit thread_local uint8_t NoCoprocessor = 0;
constinit thread_local uint8_t HiresPlots = 0;
constinit thread_local int16_t EgaMemoryKB = 0;
constinit thread_local uint8_t FixedCaptionColour = 0;
constinit thread_local ExitProcedure SavedExitProc = nullptr;

void ResetFrameworkGlobals() {
  GraphDriver = 0;
  GraphMode = 0;
  SavedPalette = PaletteType{};
  SavedTextMode = 0;
  NoCoprocessor = 0;
  HiresPlots = 0;
  EgaMemoryKB = 0;
  FixedCaptionColour = 0;
  SavedExitProc = nullptr;
}

}  // namespace lumo

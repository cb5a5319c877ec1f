// The framework globals: the few values the whole run shares.
//
// They live for the whole run and are written only by start-up, the title cards, the probes and
// the hummingbird step; the run session puts them back to their start values before each run.
#pragma once

#include <cstdint>

#include "kernel/graphics.h"
#include "pc/console.h"

namespace lumo {

extern int16_t GraphDriver;
extern int16_t GraphMode;
extern PaletteType SavedPalette;
extern uint16_t SavedTextMode;
extern uint8_t NoCoprocessor;
extern uint8_t HiresPlots;
extern int16_t EgaMemoryKB;
extern uint8_t FixedCaptionColour;
extern ExitProcedure SavedExitProc;

// Puts every global back to its value at process start (the tests run the show more than once).
void ResetFrameworkGlobals();

}  // namespace lumo

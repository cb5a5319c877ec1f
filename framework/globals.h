// The framework globals: the few values the whole run shares.
//
// They live for the whole run and are written only by start-up, the title cards, the probes and
// the hummingbird step; the run session puts them back to their start values before each run.
// Each thread that runs a show has its own (two machines can race in one process).
#pragma once

#include <cstdint>

#include "kernel/graphics.h"
#include "pc/console.h"

namespace lumo {

extern constinit thread_local int16_t GraphDriver;
extern constinit thread_local int16_t GraphMode;
extern constinit thread_local PaletteType SavedPalette;
extern constinit thread_local uint16_t SavedTextMode;
extern constinit thread_local uint8_t NoCoprocessor;
extern constinit thread_local uint8_t HiresPlots;
extern constinit thread_local int16_t EgaMemoryKB;
extern constinit thread_local uint8_t FixedCaptionColour;
extern constinit thread_local ExitProcedure SavedExitProc;

// Puts every global back to its value at process start (the tests run the show more than once).
void ResetFrameworkGlobals();

}  // namespace lumo

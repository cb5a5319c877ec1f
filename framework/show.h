// The show sequence and the framework globals.
//
// ShowSequence is the program: start-up, the 74 steps of the show in their fixed order, the closing
// screen and the return to text mode. The globals below live for the whole run and are written
// only by start-up, the title cards, the probes and the hummingbird step.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/console.h"
#include "platform/graphics.h"

namespace lumo {

// ---- Framework globals ----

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

// ---- Data the overlaid sequences read ----

extern const std::array<std::string, 4> OpeningTitles;
inline constexpr int kHummingbirdPoints = 252;
extern const std::array<PointType, kHummingbirdPoints> HummingbirdOutline;
inline constexpr double kDegreesToRadians = 0.0174533;

// ---- Start-up and the ways out ----

void StartOverlays();
void OverlayMessage(int16_t code);
void StartGraphics();
[[noreturn]] void GraphicsFailure(const std::string& name);
[[noreturn]] void RefuseHardware();
void GraphicsExitProc();
// Tells the event sink whenever a palette load puts SavedPalette back.
void WatchForSavedPalette();
void ClosingScreen();

// The whole show; ends through Halt.
void ShowSequence();

}  // namespace lumo

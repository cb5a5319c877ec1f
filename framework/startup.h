// Start-up and the ways out: the overlay manager and graphics brought up, the refusals, the exit
// procedure that closes graphics, and the closing screen.
//
// Every failure is reported in a line or two on the console and ends the run with exit code 1;
// every other way out passes through Halt and the exit procedure.
#pragma once

#include <cstdint>
#include <string>

namespace lumo {

void StartOverlays();
void OverlayMessage(int16_t code);
void StartGraphics();
// The part of StartGraphics after its exit procedure is installed: the driver and fonts
// registered, the adapter checked, 640x350 entered, the palette saved and the generator seeded.
// The tests bring graphics up with it before they run a piece of the show.
void EnterGraphics();
[[noreturn]] void GraphicsFailure(const std::string& name);
[[noreturn]] void RefuseHardware();
void GraphicsExitProc();
// Tells the event sink whenever a palette load puts SavedPalette back.
void WatchForSavedPalette();
void ClosingScreen();

}  // namespace lumo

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

// Charges that many floating-point operations to the emulated clock; without a coprocessor they
// cost what software emulation cost.
void ChargeFloatOps(uint32_t count);

// The key look a plot makes between its lines: Esc ends the program as at every key check of the
// show, any other key is read and flushed away, as the flush before the plot's key wait would.
void LookAtKeysBetweenLines();

// EGA colour numbers from channel levels 0..3 (channel 2 red, 1 green, 0 blue), and back.
uint8_t EgaColour(uint8_t red, uint8_t green, uint8_t blue);
uint8_t ChannelLevel(uint8_t colour, uint8_t channel);

}  // namespace lumo::overlay

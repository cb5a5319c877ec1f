// Indexed 16-colour PNG images of a frame, written through libpng to memory or to a file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kernel/graphics.h"

namespace lumo {

// The 8-bit RGB value of one 6-bit EGA colour number (rgbRGB): channels 00, 55, AA or FF.
struct Rgb {
  uint8_t r = 0, g = 0, b = 0;
  bool operator==(const Rgb&) const = default;
};
Rgb EgaColourToRgb(uint8_t egaColour);

// Encodes the frame as an indexed PNG with its 16-entry palette and the pixel's 4:3 shape in a
// pHYs chunk. With `aspect` the picture is scaled to 4:3 (640x480) by the player's sharp scaler
// and stored as RGB, since the rows that straddle two screen rows are blends.
std::vector<uint8_t> EncodePng(const FrameView& frame, bool aspect = false);
// Writes the PNG to a file as WriteFileBytes does; false (and errno set) when it cannot be written.
bool WritePng(const std::string& path, const FrameView& frame, bool aspect = false);

// An RGB PNG of width x height pixels given as 0xAARRGGBB (alpha ignored), such as a picture
// composed of several frames; empty when the size is not positive or does not match.
std::vector<uint8_t> EncodeArgbPng(const std::vector<uint32_t>& argb, int width, int height);
// Stores encoded bytes in a file through the output module (whole or not at all); false (and
// errno set) when they are empty or cannot be written.
bool WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace lumo

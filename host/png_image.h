// PNG images through libpng, encoded to memory and written through the output module: a frame as
// an indexed 16-colour picture at its own size, or as RGB once it is scaled (to 4:3, by a chosen
// monitor) or composed of several frames.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/ega_colour.h"
#include "host/monitor.h"
#include "kernel/graphics.h"
#include "pc/result.h"

namespace lumo {

// Encodes the frame as an indexed PNG with its 16-entry palette and the pixel's 4:3 shape in a
// pHYs chunk. With `aspect` the picture is scaled to 4:3 (640x480) by the player's sharp scaler
// and stored as RGB, since the rows that straddle two screen rows are blends.
std::vector<uint8_t> EncodePng(const FrameView& frame, bool aspect = false);
// The frame as the chosen monitor shows it at width x height, as an RGB PNG; empty when the frame
// or the size is empty.
std::vector<uint8_t> EncodeMonitorPng(const FrameView& frame, const MonitorChoice& monitor,
                                      int width, int height);
// Writes the PNG to a file as WriteFileBytes does; on failure errno is the cause.
Status WritePng(const std::string& path, const FrameView& frame, bool aspect = false);

// An RGB PNG of width x height pixels given as 0xAARRGGBB (alpha ignored), such as a picture
// composed of several frames; empty when the size is not positive or does not match.
std::vector<uint8_t> EncodeArgbPng(const std::vector<uint32_t>& argb, int width, int height);
// Stores encoded bytes in a file through the output module (whole or not at all); fails (errno
// the cause) when they are empty or cannot be written.
Status WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace lumo

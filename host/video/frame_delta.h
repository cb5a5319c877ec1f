// The compact form in which the show's thread hands a frame's changed rows to the video encoders.
//
// Pixels are palette indices below 16, and a frame mostly repeats the one before it, so a change
// is stored as the XOR with the frame before (or with nothing, for a segment's first frame), two
// pixels a byte, with runs of unchanged sixteen-pixel chunks left out. Colour numbers (below 64)
// take a byte each. The show's laser lines
// shrink to a few hundred bytes a frame, and even the random-pixel items take half their size,
// which lets the encoders' queue hold many seconds of show in little memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "kernel/graphics.h"

namespace lumo {

// Appends to `out` the change from `before` to `now`, `count` pixels of `kind` each; a null
// `before` stands for all zeros. Only the low four bits of a palette index count, the low six of
// a colour number.
void PackFrameDelta(const uint8_t* now, const uint8_t* before, size_t count,
                    std::vector<uint8_t>& out, PixelKind kind = PixelKind::PaletteIndex);

// Applies a change made by PackFrameDelta for pixels of `kind` to the `count` pixels of `pixels`,
// which must hold what `before` held. False, with `pixels` partly changed, when `packed` is not
// such a change.
bool ApplyFrameDelta(const std::vector<uint8_t>& packed, uint8_t* pixels, size_t count,
                     PixelKind kind = PixelKind::PaletteIndex);

}  // namespace lumo

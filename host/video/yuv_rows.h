// One row of the output picture turned into the colour planes of a YUV file: Y, Cb or Cr for each
// pixel, or Cb and Cr for each two-by-two block of two rows. Apart from the encoder, so that it
// needs no FFmpeg.
#pragma once

#include <cstddef>
#include <cstdint>

namespace lumo {

// Plane 0 (Y), 1 (Cb) or 2 (Cr) of `width` 0RGB pixels, one byte each.
void ConvertPlaneRow(const uint32_t* in, uint8_t* out, size_t width, int plane);

// Cb and Cr of `blocks` two-by-two blocks of the rows `upper` and `lower`, averaged.
void AverageColourRow(const uint32_t* upper, const uint32_t* lower, uint8_t* cb, uint8_t* cr,
                      size_t blocks);

}  // namespace lumo

// The LZW compressor of the GIF encoder: the codes of one image, code for code those giflib's own
// compressor writes after an image descriptor, so that images compressed apart and in parallel
// concatenate into the stream giflib writes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace lumo::capture {

// Appends the image's LZW data to `out`: a clear code first, codes that widen as the table fills,
// a clear code and a fresh table once code 4095 would be reached, the last code and the end code,
// all packed low bit first into sub-blocks of up to 255 bytes and closed by an empty one. Only the
// low `bitsPerPixel` bits (4 or 8) of each pixel count.
void AppendLzwData(std::vector<uint8_t>& out, const uint8_t* pixels, size_t count,
                   int bitsPerPixel);

}  // namespace lumo::capture

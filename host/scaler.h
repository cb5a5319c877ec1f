// The sharp 4:3 scaler: the 640x350 picture as it filled a monitor, at any size.
//
// Every writer that shows the picture larger than its pixels (the player's window, 4:3 PNGs, the
// GIF and the video) goes through this one scaler, so they all look alike. Whole-number scales
// copy pixels; other sizes blend only the output pixels that straddle a source pixel's edge.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "kernel/graphics.h"

namespace lumo {

// Sharp-bilinear scaling along one axis: each output pixel takes source pixel `first`, blended
// with `second` by weight/256. The result equals scaling the picture up by the smallest whole
// factor that reaches `out` (nearest) and then smoothly to `out`, so only the output pixels that
// straddle a source pixel's edge are blends, and a whole-number scale blends none.
struct AxisStep {
  uint16_t first = 0;
  uint16_t second = 0;
  uint16_t weight = 0;  // 0..256
};
std::vector<AxisStep> SharpBilinearAxis(int in, int out);

// Expands a frame through its palette into 32-bit ARGB pixels at another size, sharp-bilinear.
class SharpBilinearScaler {
 public:
  void Resize(int sourceWidth, int sourceHeight, int outWidth, int outHeight);
  // `out` holds outHeight rows of pitchPixels pixels; frames of another size are ignored.
  void Scale(const FrameView& frame, uint32_t* out, size_t pitchPixels);
  // Like Scale, for output rows outTop..outBottom only (each at its own place in `out`), so a
  // writer that knows which screen rows changed redoes only the rows they reach.
  void ScaleRows(const FrameView& frame, int outTop, int outBottom, uint32_t* out,
                 size_t pitchPixels);
  // The output rows that source rows sourceTop..sourceBottom reach; false when none do.
  bool OutputRowsOf(int sourceTop, int sourceBottom, int& outTop, int& outBottom) const;

 private:
  int sourceWidth_ = 0, sourceHeight_ = 0, outWidth_ = 0, outHeight_ = 0;
  std::vector<AxisStep> columns_;
  std::vector<AxisStep> rows_;
  std::vector<uint32_t> rowCache_;  // each source row widened to outWidth
};

}  // namespace lumo

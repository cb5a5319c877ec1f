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

// A band of whole rows: `count` rows from row `first`. Empty when count is 0.
struct RowSpan {
  int first = 0;
  int count = 0;
  bool operator==(const RowSpan&) const = default;
};

// Expands a frame through its palette into 32-bit ARGB pixels at another size, sharp-bilinear.
// A frame that differs from the last in a few rows needs only the output rows those rows reach:
// OutputRowsOf names them, ScaleRows draws just them, with the same pixels a whole Scale gives.
class SharpBilinearScaler {
 public:
  void Resize(int sourceWidth, int sourceHeight, int outWidth, int outHeight);
  // `out` holds outHeight rows of pitchPixels pixels; frames of another size are ignored.
  void Scale(const FrameView& frame, uint32_t* out, size_t pitchPixels);
  // The output rows that read any of the source rows first..last (inclusive), blends included;
  // clamped to the picture, empty when the range misses it.
  RowSpan OutputRowsOf(int firstSourceRow, int lastSourceRow) const;
  // Draws only the output rows of `rows`; `out` points at the first of them and holds rows.count
  // rows of pitchPixels pixels. A span outside the picture or a frame of another size draws
  // nothing.
  void ScaleRows(const FrameView& frame, RowSpan rows, uint32_t* out, size_t pitchPixels);

 private:
  int sourceWidth_ = 0, sourceHeight_ = 0, outWidth_ = 0, outHeight_ = 0;
  std::vector<AxisStep> columns_;
  std::vector<AxisStep> rows_;
  std::vector<uint32_t> rowCache_;  // each source row widened to outWidth
};

}  // namespace lumo

// The sharp 4:3 scaler: the 640x350 picture as it filled a monitor, at any size.
//
// This is the `sharp` monitor of host/monitor.h, the default of every writer that shows the picture
// larger than its pixels (the player's window, the monitor PNGs, the GIF, the videos), and the 4:3
// PNG uses it directly, so they all look alike. Whole-number scales copy pixels; other sizes blend
// only the output pixels that straddle a source pixel's edge.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "host/row_scaler.h"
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

// Expands a frame through its palette (or, for colour numbers, through the 64 EGA colours) into
// 32-bit ARGB pixels at another size, sharp-bilinear.
// A frame that differs from the last in a few rows needs only the output rows those rows reach:
// OutputRowsOf names them, ScaleRows draws just them, with the same pixels a whole Scale gives.
class SharpBilinearScaler : public RowScaler<SharpBilinearScaler> {
 public:
  void Resize(int sourceWidth, int sourceHeight, int outWidth, int outHeight);
  // Scale and OutputRowsOf come from RowScaler.
  // Draws only the output rows of `rows`; `out` points at the first of them and holds rows.count
  // rows of pitchPixels pixels. A span outside the picture or a frame of another size draws
  // nothing.
  void ScaleRows(const FrameView& frame, RowSpan rows, uint32_t* out, size_t pitchPixels);

 private:
  void PrepareColours(const FrameView& frame);
  // Source row y widened to outWidth, from the two rows last widened when it is one of them.
  const uint32_t* Widened(const FrameView& frame, size_t y);

  friend class RowScaler<SharpBilinearScaler>;
  // A row blended by weight 0 does not read its second row.
  template <class Within>
  static bool Reads(const AxisStep& r, const Within& within) {
    return within(r.first) || (r.weight != 0 && within(r.second));
  }

  std::vector<AxisStep> columns_;
  std::vector<AxisStep> rows_;
  // Widening looks each output column up in one table: its weight's slot of blends, one for
  // every pair of pixel values (256 pairs of palette indices, 4096 of colour numbers). The
  // columns use few distinct weights, so the table is small; it is worked out again only when
  // the palette, the kind of pixels or the size changes.
  std::vector<uint16_t> weights_;  // the distinct column weights, weight 0 first
  // The columns as runs; a code's slot is its weight's place in weights_.
  ColumnRuns columnRuns_;
  // Where the processor has byte shuffles (SSSE3), sixteen output columns at a time: each block
  // reads within sixteen source pixels from `base`, which holds whenever the picture is scaled up.
  // Empty when some block would read wider; the columns past the last block go one by one.
  struct ColumnBlock {
    uint32_t base = 0;
    std::array<uint8_t, 16> first{}, second{};
    std::array<uint16_t, 16> keep{}, weight{};
  };
  std::vector<ColumnBlock> blocks_;
  std::array<std::array<uint8_t, 16>, 3> channels_{};  // blue, green, red of each palette index
  std::array<uint32_t, 16> argb_{};
  std::vector<uint8_t> paddedRow_;
  void WidenByShuffles(const uint8_t* row, uint32_t* wide);
  std::vector<uint32_t> blends_;  // weights_.size() slots of a blend for each pair
};

}  // namespace lumo

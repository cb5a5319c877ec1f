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
// Runs of output columns that read the same source pixels with the same blend: each column's code
// (the first source column in bits 0-14, whether the second is the next one in bit 15, the blend's
// slot from bit 16), with neighbours of one code folded into one run, so widening a row looks each
// run up once. Shared by the sharp scaler and the crt model, which differ only in their blends.
class ColumnRuns {
 public:
  // How many pixels past the row's end a widened row must have room for.
  static constexpr size_t kSlack = 8;

  void Clear() {
    runs_.clear();
    longest_ = 0;
  }
  // The next output column.
  void Add(uint32_t code) {
    if (!runs_.empty() && runs_.back().code == code) {
      ++runs_.back().count;
    } else {
      runs_.push_back(Run{code, 1});
    }
    longest_ = std::max<size_t>(longest_, runs_.back().count);
  }
  // Writes pixelOf(code) over each run's columns from `wide` on.
  template <class PixelOf>
  void Widen(uint32_t* wide, const PixelOf& pixelOf) const {
    // Runs of one to a few columns follow no pattern a branch predictor could learn, so every run
    // stores a fixed number of pixels (the row has kSlack to spare past its end) and the next run
    // overwrites what lies beyond its own.
    const auto fixedStores = [&]<size_t kStores>() {
      for (const Run& run : runs_) {
        std::array<uint32_t, kStores> pixels;
        pixels.fill(pixelOf(run.code));
        std::memcpy(wide, pixels.data(), sizeof pixels);
        wide += run.count;
      }
    };
    if (longest_ <= 2) {
      fixedStores.template operator()<2>();
    } else if (longest_ <= 4) {
      fixedStores.template operator()<4>();
    } else if (longest_ <= kSlack) {
      fixedStores.template operator()<kSlack>();
    } else {
      for (const Run& run : runs_) {
        const uint32_t pixel = pixelOf(run.code);
        const uint32_t count = run.count;
        for (uint32_t i = 0; i < count; ++i) wide[i] = pixel;
        wide += count;
      }
    }
  }

 private:
  struct Run {
    uint32_t code = 0;
    uint32_t count = 0;
  };
  std::vector<Run> runs_;
  size_t longest_ = 0;
};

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
  void PrepareColours(const PaletteType& palette);
  // Source row y widened to outWidth, from the two rows last widened when it is one of them.
  const uint32_t* Widened(const FrameView& frame, size_t y);

  int sourceWidth_ = 0, sourceHeight_ = 0, outWidth_ = 0, outHeight_ = 0;
  std::vector<AxisStep> columns_;
  std::vector<AxisStep> rows_;
  // The two source rows the output row being drawn reads, widened; output rows go down the
  // picture, so each source row is widened once and the pair stays in the fastest cache.
  std::array<std::vector<uint32_t>, 2> wide_;
  std::array<size_t, 2> wideRow_{};
  std::array<bool, 2> wideValid_{};
  // Widening looks each output column up in one table: its weight's slot of 256 blends, one for
  // every pair of palette indices. The columns use few distinct weights, so the table is small;
  // it is worked out again only when the palette or the size changes.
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
  std::vector<uint32_t> blends_;  // weights_.size() * 256 ARGB pixels
  PaletteType blendsPalette_;
  bool blendsReady_ = false;
};

}  // namespace lumo

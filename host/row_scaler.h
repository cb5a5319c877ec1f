// The frame the two monitors' scalers share around their own tables and blends: their sizes,
// Scale as every output row drawn at once, OutputRowsOf over the output rows' taps, the palette
// their blends were last worked out for, the two source rows last widened, and the runs of output
// columns widening looks up. The sharp scaler (host/scaler.h) and the crt model
// (host/monitor_crt.h) each derive from RowScaler and bring only what tells them apart.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "kernel/graphics.h"

namespace lumo {

// A band of whole rows: `count` rows from row `first`. Empty when count is 0.
struct RowSpan {
  int first = 0;
  int count = 0;
  bool operator==(const RowSpan&) const = default;
};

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

// The bits of a pixel value of `kind` that the scalers read: four of a palette index, six of an
// EGA colour number.
constexpr uint32_t PixelBitsOf(PixelKind kind) {
  return kind == PixelKind::ColourNumber ? 6u : 4u;
}

// The EGA colour number each pixel value of `frame` stands for: its palette's 16 entries, or the
// 64 colour numbers themselves.
inline std::vector<uint8_t> ColoursOfValues(const FrameView& frame) {
  if (frame.kind == PixelKind::ColourNumber) {
    std::vector<uint8_t> numbers(64);
    for (size_t i = 0; i < numbers.size(); ++i) numbers[i] = static_cast<uint8_t>(i);
    return numbers;
  }
  return std::vector<uint8_t>(frame.palette.colors.begin(), frame.palette.colors.end());
}

// The pixel of a run's code in a row of values of kBits bits: the blend of its two source pixels
// in its slot of `blends`, which holds for each slot the blended pixel of every pair of values
// (the first value in the high bits). The scalers use it for colour numbers; palette indices,
// the show's every frame, keep their lookup written out in place, which measured a tenth quicker
// on the crt model's whole frame.
template <uint32_t kBits>
auto PairLookup(const uint8_t* row, const uint32_t* blends) {
  constexpr uint32_t kMask = (1u << kBits) - 1;
  return [row, blends](uint32_t code) {
    const uint32_t first = code & 0x7FFFu;
    const uint32_t pair = (row[first] & kMask) << kBits | (row[first + (code >> 15 & 1u)] & kMask);
    return blends[(code >> 16) << (2 * kBits) | pair];
  };
}

// The shared part of a scaler of type Scaler, which has ScaleRows, its output rows' taps in
// `rows_` and `static bool Reads(const Tap&, const Within&)`: whether a tap reads a source row
// `within` accepts.
template <class Scaler>
class RowScaler {
 public:
  // `out` holds outHeight rows of pitchPixels pixels; frames of another size are ignored.
  void Scale(const FrameView& frame, uint32_t* out, size_t pitchPixels) {
    static_cast<Scaler&>(*this).ScaleRows(frame, RowSpan{0, outHeight_}, out, pitchPixels);
  }
  // The output rows that read any of the source rows first..last (inclusive), blends included;
  // clamped to the picture, empty when the range misses it.
  RowSpan OutputRowsOf(int firstSourceRow, int lastSourceRow) const {
    firstSourceRow = std::max(firstSourceRow, 0);
    lastSourceRow = std::min(lastSourceRow, sourceHeight_ - 1);
    if (firstSourceRow > lastSourceRow) return RowSpan{};
    // Taps move only forward down the picture, so the rows reading the range form one band.
    const auto within = [&](int row) { return row >= firstSourceRow && row <= lastSourceRow; };
    const auto reads = [&](const auto& tap) { return Scaler::Reads(tap, within); };
    const auto& taps = static_cast<const Scaler&>(*this).rows_;
    const auto begin = std::find_if(taps.begin(), taps.end(), reads);
    if (begin == taps.end()) return RowSpan{};
    const auto end = std::find_if_not(begin, taps.end(), reads);
    return RowSpan{static_cast<int>(begin - taps.begin()), static_cast<int>(end - begin)};
  }

 protected:
  // Takes the sizes; false when they are the ones there were.
  bool SetSizes(int sourceWidth, int sourceHeight, int outWidth, int outHeight) {
    if (sourceWidth == sourceWidth_ && sourceHeight == sourceHeight_ && outWidth == outWidth_ &&
        outHeight == outHeight_) {
      return false;
    }
    sourceWidth_ = sourceWidth;
    sourceHeight_ = sourceHeight;
    outWidth_ = outWidth;
    outHeight_ = outHeight;
    return true;
  }

  // Whether the blends need working out for the colours of `frame`; once told so, the scaler
  // works them out and they count as done for them. Colour numbers need no palette, so a picture
  // of them keeps its blends whatever palette it carries.
  bool ColoursChanged(const FrameView& frame) {
    const PaletteType palette =
        frame.kind == PixelKind::ColourNumber ? PaletteType{} : frame.palette;
    if (blendsReady_ && frame.kind == blendsKind_ && palette == blendsPalette_) return false;
    blendsPalette_ = palette;
    blendsKind_ = frame.kind;
    blendsReady_ = true;
    return true;
  }
  // The blends are of another size: the next frame works them out again.
  void ForgetBlends() { blendsReady_ = false; }

  // Each widened row has room past its end for the fixed stores of its last run.
  void SizeWidened() {
    for (std::vector<uint32_t>& wide : wide_) {
      wide.assign(static_cast<size_t>(std::max(0, outWidth_)) + ColumnRuns::kSlack, 0);
    }
    ForgetWidened();
  }
  // A new band of output rows starts with no source row widened.
  void ForgetWidened() { wideValid_ = {false, false}; }
  // Source row y widened to outWidth by `widen(target)`, from the two rows last widened when it
  // is one of them. Output rows go down the picture, so each source row is widened once and the
  // pair stays in the fastest cache.
  template <class Widen>
  const uint32_t* WidenedRow(size_t y, const Widen& widen) {
    for (size_t i = 0; i < wide_.size(); ++i) {
      if (wideValid_[i] && wideRow_[i] == y) return wide_[i].data();
    }
    // The row further up the picture is the one no later output row reads.
    size_t slot = 0;
    if (wideValid_[0]) slot = !wideValid_[1] || wideRow_[1] < wideRow_[0] ? 1 : 0;
    uint32_t* wide = wide_[slot].data();
    widen(wide);
    wideRow_[slot] = y;
    wideValid_[slot] = true;
    return wide;
  }

  int sourceWidth_ = 0, sourceHeight_ = 0, outWidth_ = 0, outHeight_ = 0;

 private:
  std::array<std::vector<uint32_t>, 2> wide_;
  std::array<size_t, 2> wideRow_{};
  std::array<bool, 2> wideValid_{};
  PaletteType blendsPalette_;
  PixelKind blendsKind_ = PixelKind::PaletteIndex;
  bool blendsReady_ = false;
};

}  // namespace lumo

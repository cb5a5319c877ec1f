// The sharp-bilinear scaler: two axis tables worked out once per size, then each frame widened
// row by row through its palette and blended between rows.
#include "host/scaler.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "host/png_image.h"

namespace lumo {

std::vector<AxisStep> SharpBilinearAxis(int in, int out) {
  std::vector<AxisStep> steps;
  if (in <= 0 || out <= 0) return steps;
  const int factor = std::max(1, (out + in - 1) / in);
  const int prescaled = in * factor;
  steps.reserve(static_cast<size_t>(out));
  for (int o = 0; o < out; ++o) {
    // The centre of output pixel o in the prescaled picture's pixel coordinates.
    const double u =
        std::max(0.0, (o + 0.5) * static_cast<double>(prescaled) / static_cast<double>(out) - 0.5);
    const int p = std::min(static_cast<int>(u), prescaled - 1);
    const int next = std::min(p + 1, prescaled - 1);
    AxisStep step;
    step.first = static_cast<uint16_t>(p / factor);
    step.second = static_cast<uint16_t>(next / factor);
    // Within one source pixel the prescaled neighbours are the same colour: no blend.
    if (step.first != step.second) {
      step.weight = static_cast<uint16_t>(std::lround((u - p) * 256.0));
    }
    steps.push_back(step);
  }
  return steps;
}

namespace {

// Red and blue share one multiply, alpha and green another: an 8-bit channel times a weight of at
// most 256 stays inside its own 16-bit lane, so no channel carries into the next and the result
// equals blending each channel alone. Weight 0 gives `a` exactly.
constexpr uint32_t kRedBlue = 0x00FF00FFu;
constexpr uint32_t kGreen = 0x0000FF00u;
constexpr uint32_t kOpaque = 0xFF000000u;

uint32_t Blend(uint32_t a, uint32_t b, uint32_t weight) {
  const uint32_t keep = 256 - weight;
  const uint32_t redBlue = (((a & kRedBlue) * keep + (b & kRedBlue) * weight) >> 8) & kRedBlue;
  const uint32_t green = (((a & kGreen) * keep + (b & kGreen) * weight) >> 8) & kGreen;
  return kOpaque | redBlue | green;
}

// Blends two widened rows into one output row, four pixels at a time where the compiler's vector
// types are in use.
void BlendRows(const uint32_t* first, const uint32_t* second, uint32_t weight, uint32_t* target,
               size_t width) {
  size_t x = 0;
#if !defined(LUMO_PORTABLE_VECTORS)
  using Pixels4 = uint32_t __attribute__((vector_size(16)));
  const uint32_t keep = 256 - weight;
  for (; x + 4 <= width; x += 4) {
    Pixels4 a;
    Pixels4 b;
    std::memcpy(&a, first + x, sizeof a);
    std::memcpy(&b, second + x, sizeof b);
    const Pixels4 redBlue = (((a & kRedBlue) * keep + (b & kRedBlue) * weight) >> 8) & kRedBlue;
    const Pixels4 green = (((a & kGreen) * keep + (b & kGreen) * weight) >> 8) & kGreen;
    const Pixels4 blended = redBlue | green | kOpaque;
    std::memcpy(target + x, &blended, sizeof blended);
  }
#endif
  for (; x < width; ++x) target[x] = Blend(first[x], second[x], weight);
}

}  // namespace

void SharpBilinearScaler::Resize(int sourceWidth, int sourceHeight, int outWidth, int outHeight) {
  if (sourceWidth == sourceWidth_ && sourceHeight == sourceHeight_ && outWidth == outWidth_ &&
      outHeight == outHeight_) {
    return;
  }
  sourceWidth_ = sourceWidth;
  sourceHeight_ = sourceHeight;
  outWidth_ = outWidth;
  outHeight_ = outHeight;
  columns_ = SharpBilinearAxis(sourceWidth, outWidth);
  rows_ = SharpBilinearAxis(sourceHeight, outHeight);
  // Each widened row has room past its end for the fixed stores of its last run.
  for (std::vector<uint32_t>& wide : wide_) {
    wide.assign(static_cast<size_t>(std::max(0, outWidth)) + kRunStores, 0);
  }
  weights_.assign(1, 0);
  columnRuns_.clear();
  longestRun_ = 0;
  for (const AxisStep& c : columns_) {
    auto slot = std::find(weights_.begin(), weights_.end(), c.weight);
    if (slot == weights_.end()) slot = weights_.insert(weights_.end(), c.weight);
    const auto slotIndex = static_cast<uint32_t>(slot - weights_.begin());
    const uint32_t next = c.second != c.first ? 1u : 0u;
    const uint32_t code = uint32_t{c.first} | next << 15 | slotIndex << 16;
    if (!columnRuns_.empty() && columnRuns_.back().code == code) {
      ++columnRuns_.back().count;
    } else {
      columnRuns_.push_back(ColumnRun{code, 1});
    }
    longestRun_ = std::max<size_t>(longestRun_, columnRuns_.back().count);
  }
  blendsReady_ = false;
}

void SharpBilinearScaler::PrepareColours(const PaletteType& palette) {
  if (blendsReady_ && palette == blendsPalette_) return;
  std::array<uint32_t, 16> argb{};
  for (size_t i = 0; i < argb.size(); ++i) {
    const Rgb rgb = EgaColourToRgb(palette.colors[i]);
    argb[i] = kOpaque | (uint32_t{rgb.r} << 16) | (uint32_t{rgb.g} << 8) | rgb.b;
  }
  blends_.resize(weights_.size() * 256);
  for (size_t slot = 0; slot < weights_.size(); ++slot) {
    for (size_t pair = 0; pair < 256; ++pair) {
      blends_[slot * 256 + pair] = Blend(argb[pair >> 4], argb[pair & 15u], weights_[slot]);
    }
  }
  blendsPalette_ = palette;
  blendsReady_ = true;
}

void SharpBilinearScaler::Scale(const FrameView& frame, uint32_t* out, size_t pitchPixels) {
  ScaleRows(frame, RowSpan{0, outHeight_}, out, pitchPixels);
}

RowSpan SharpBilinearScaler::OutputRowsOf(int firstSourceRow, int lastSourceRow) const {
  firstSourceRow = std::max(firstSourceRow, 0);
  lastSourceRow = std::min(lastSourceRow, sourceHeight_ - 1);
  if (firstSourceRow > lastSourceRow) return RowSpan{};
  // The rows' steps only ever move forward, so the rows reading the range form one band. A row
  // blended by weight 0 does not read its second row.
  const auto within = [&](int row) { return row >= firstSourceRow && row <= lastSourceRow; };
  const auto reads = [&](const AxisStep& r) {
    return within(r.first) || (r.weight != 0 && within(r.second));
  };
  const auto begin = std::find_if(rows_.begin(), rows_.end(), reads);
  if (begin == rows_.end()) return RowSpan{};
  const auto end = std::find_if_not(begin, rows_.end(), reads);
  return RowSpan{static_cast<int>(begin - rows_.begin()), static_cast<int>(end - begin)};
}

void SharpBilinearScaler::ScaleRows(const FrameView& frame, RowSpan rows, uint32_t* out,
                                    size_t pitchPixels) {
  if (frame.pixels == nullptr || frame.width != sourceWidth_ || frame.height != sourceHeight_ ||
      rows.first < 0 || rows.count <= 0 || rows.first + rows.count > outHeight_) {
    return;
  }
  PrepareColours(frame.palette);
  wideValid_ = {false, false};
  const auto width = static_cast<size_t>(outWidth_);
  const auto firstRow = static_cast<size_t>(rows.first);
  const auto lastRow = firstRow + static_cast<size_t>(rows.count) - 1;
  for (size_t y = firstRow; y <= lastRow; ++y) {
    const AxisStep& r = rows_[y];
    uint32_t* target = out + (y - firstRow) * pitchPixels;
    const uint32_t* first = Widened(frame, r.first);
    if (r.weight == 0) {
      std::memcpy(target, first, width * sizeof(uint32_t));
    } else {
      BlendRows(first, Widened(frame, r.second), r.weight, target, width);
    }
  }
}

const uint32_t* SharpBilinearScaler::Widened(const FrameView& frame, size_t y) {
  for (size_t i = 0; i < wide_.size(); ++i) {
    if (wideValid_[i] && wideRow_[i] == y) return wide_[i].data();
  }
  // The row further up the picture is the one no later output row reads.
  size_t slot = 0;
  if (wideValid_[0]) slot = !wideValid_[1] || wideRow_[1] < wideRow_[0] ? 1 : 0;
  const uint8_t* row = frame.pixels + y * static_cast<size_t>(frame.width);
  uint32_t* wide = wide_[slot].data();
  const uint32_t* blends = blends_.data();
  const auto pixelOf = [&](uint32_t code) {
    const uint32_t first = code & 0x7FFFu;
    const uint32_t pair = (row[first] & 15u) << 4 | (row[first + (code >> 15 & 1u)] & 15u);
    return blends[(code >> 16) << 8 | pair];
  };
  // Runs of one or two columns alternate without a pattern a branch predictor could learn, so
  // every run stores a fixed number of pixels (the row has slack past its end for them) and the
  // next run overwrites what lies beyond its own.
  const auto widen = [&]<size_t kStores>() {
    for (const ColumnRun& run : columnRuns_) {
      std::array<uint32_t, kStores> pixels;
      pixels.fill(pixelOf(run.code));
      std::memcpy(wide, pixels.data(), sizeof pixels);
      wide += run.count;
    }
  };
  if (longestRun_ <= 2) {
    widen.operator()<2>();
  } else if (longestRun_ <= 4) {
    widen.operator()<4>();
  } else if (longestRun_ <= kRunStores) {
    widen.operator()<kRunStores>();
  } else {
    for (const ColumnRun& run : columnRuns_) {
      const uint32_t pixel = pixelOf(run.code);
      const uint32_t count = run.count;
      for (uint32_t i = 0; i < count; ++i) wide[i] = pixel;
      wide += count;
    }
  }
  wideRow_[slot] = y;
  wideValid_[slot] = true;
  return wide_[slot].data();
}

}  // namespace lumo

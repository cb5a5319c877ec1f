// The sharp-bilinear scaler: two axis tables worked out once per size, then each frame widened
// row by row through its palette and blended between rows.
#include "host/scaler.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "host/png_image.h"

#if defined(__x86_64__) && !defined(LUMO_PORTABLE_VECTORS)
#include <immintrin.h>
#define LUMO_SHUFFLE_WIDENING 1
#endif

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

// Red and blue share one multiply and green has its own; alpha is not blended but set opaque. An
// 8-bit channel times a weight of at most 256 stays inside its own 16-bit lane, so no channel
// carries into the next and the result equals blending each channel alone. Weight 0 gives `a`
// exactly.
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
  if (!SetSizes(sourceWidth, sourceHeight, outWidth, outHeight)) return;
  columns_ = SharpBilinearAxis(sourceWidth, outWidth);
  rows_ = SharpBilinearAxis(sourceHeight, outHeight);
  SizeWidened();
  weights_.assign(1, 0);
  columnRuns_.Clear();
  for (const AxisStep& c : columns_) {
    auto slot = std::find(weights_.begin(), weights_.end(), c.weight);
    if (slot == weights_.end()) slot = weights_.insert(weights_.end(), c.weight);
    const auto slotIndex = static_cast<uint32_t>(slot - weights_.begin());
    const uint32_t next = c.second != c.first ? 1u : 0u;
    const uint32_t code = uint32_t{c.first} | next << 15 | slotIndex << 16;
    columnRuns_.Add(code);
  }
  blocks_.clear();
  bool fits = true;
  for (size_t x0 = 0; fits && x0 + 16 <= columns_.size(); x0 += 16) {
    ColumnBlock block;
    block.base = columns_[x0].first;
    for (size_t i = 0; i < 16; ++i) {
      const AxisStep& c = columns_[x0 + i];
      fits = fits && c.second - block.base < 16u;
      block.first[i] = static_cast<uint8_t>((c.first - block.base) & 15u);
      block.second[i] = static_cast<uint8_t>((c.second - block.base) & 15u);
      block.weight[i] = c.weight;
      block.keep[i] = static_cast<uint16_t>(256 - c.weight);
    }
    blocks_.push_back(block);
  }
  if (!fits) blocks_.clear();
  paddedRow_.assign(static_cast<size_t>(std::max(0, sourceWidth)) + 16, 0);
  ForgetBlends();
}

void SharpBilinearScaler::PrepareColours(const FrameView& frame) {
  if (!ColoursChanged(frame)) return;
  const std::vector<uint8_t> colours = ColoursOfValues(frame);
  std::vector<uint32_t> argb(colours.size());
  for (size_t i = 0; i < argb.size(); ++i) {
    const Rgb rgb = EgaColourToRgb(colours[i]);
    argb[i] = kOpaque | (uint32_t{rgb.r} << 16) | (uint32_t{rgb.g} << 8) | rgb.b;
  }
  const uint32_t bits = PixelBitsOf(frame.kind);
  const size_t pairs = size_t{1} << (2 * bits);
  const size_t mask = (size_t{1} << bits) - 1;
  blends_.resize(weights_.size() * pairs);
  for (size_t slot = 0; slot < weights_.size(); ++slot) {
    for (size_t pair = 0; pair < pairs; ++pair) {
      blends_[slot * pairs + pair] = Blend(argb[pair >> bits], argb[pair & mask], weights_[slot]);
    }
  }
  // The byte shuffles look up palette indices only.
  if (frame.kind != PixelKind::PaletteIndex) return;
  for (size_t i = 0; i < argb_.size(); ++i) {
    argb_[i] = argb[i];
    channels_[0][i] = static_cast<uint8_t>(argb[i]);
    channels_[1][i] = static_cast<uint8_t>(argb[i] >> 8);
    channels_[2][i] = static_cast<uint8_t>(argb[i] >> 16);
  }
}

void SharpBilinearScaler::ScaleRows(const FrameView& frame, RowSpan rows, uint32_t* out,
                                    size_t pitchPixels) {
  if (frame.pixels == nullptr || frame.width != sourceWidth_ || frame.height != sourceHeight_ ||
      rows.first < 0 || rows.count <= 0 || rows.first + rows.count > outHeight_) {
    return;
  }
  PrepareColours(frame);
  ForgetWidened();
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
  const uint8_t* row = frame.pixels + y * static_cast<size_t>(frame.width);
  return WidenedRow(y, [&](uint32_t* wide) {
    if (frame.kind == PixelKind::ColourNumber) {
      columnRuns_.Widen(wide, PairLookup<6>(row, blends_.data()));
      return;
    }
#if defined(LUMO_SHUFFLE_WIDENING)
    static const bool shuffles = __builtin_cpu_supports("ssse3") != 0;
    if (shuffles && !blocks_.empty()) {
      WidenByShuffles(row, wide);
      return;
    }
#endif
    // Written out in place, as the crt model's is: through PairLookup<4> it was slower.
    const uint32_t* blends = blends_.data();
    const auto pixelOf = [&](uint32_t code) {
      const uint32_t first = code & 0x7FFFu;
      const uint32_t pair = (row[first] & 15u) << 4 | (row[first + (code >> 15 & 1u)] & 15u);
      return blends[(code >> 16) << 8 | pair];
    };
    columnRuns_.Widen(wide, pixelOf);
  });
}

#if defined(LUMO_SHUFFLE_WIDENING)
// Per block: the sixteen source pixels from its base, shuffled into each column's first and second
// index; each index shuffled through the palette one channel at a time; the two colours blended
// channel by channel in 16-bit lanes (at most 255 * 256, so exact as in Blend); the channels
// interleaved into ARGB pixels.
__attribute__((target("ssse3"))) void SharpBilinearScaler::WidenByShuffles(const uint8_t* row,
                                                                           uint32_t* wide) {
  std::memcpy(paddedRow_.data(), row, static_cast<size_t>(sourceWidth_));
  const auto load = [](const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); };
  const __m128i low = _mm_set1_epi8(0x0F);
  const __m128i zero = _mm_setzero_si128();
  const __m128i opaque = _mm_set1_epi8(static_cast<char>(0xFF));
  const __m128i tables[3] = {load(channels_[0].data()), load(channels_[1].data()),
                             load(channels_[2].data())};
  for (const ColumnBlock& block : blocks_) {
    const __m128i source = load(paddedRow_.data() + block.base);
    const __m128i first = _mm_and_si128(_mm_shuffle_epi8(source, load(block.first.data())), low);
    const __m128i second = _mm_and_si128(_mm_shuffle_epi8(source, load(block.second.data())), low);
    const __m128i keepLow = load(block.keep.data());
    const __m128i keepHigh = load(block.keep.data() + 8);
    const __m128i weightLow = load(block.weight.data());
    const __m128i weightHigh = load(block.weight.data() + 8);
    __m128i channel[3];
    for (int c = 0; c < 3; ++c) {
      const __m128i a = _mm_shuffle_epi8(tables[c], first);
      const __m128i b = _mm_shuffle_epi8(tables[c], second);
      const __m128i mixedLow =
          _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(a, zero), keepLow),
                                       _mm_mullo_epi16(_mm_unpacklo_epi8(b, zero), weightLow)),
                         8);
      const __m128i mixedHigh =
          _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(a, zero), keepHigh),
                                       _mm_mullo_epi16(_mm_unpackhi_epi8(b, zero), weightHigh)),
                         8);
      channel[c] = _mm_packus_epi16(mixedLow, mixedHigh);
    }
    const __m128i blueGreenLow = _mm_unpacklo_epi8(channel[0], channel[1]);
    const __m128i blueGreenHigh = _mm_unpackhi_epi8(channel[0], channel[1]);
    const __m128i redAlphaLow = _mm_unpacklo_epi8(channel[2], opaque);
    const __m128i redAlphaHigh = _mm_unpackhi_epi8(channel[2], opaque);
    auto* target = reinterpret_cast<__m128i*>(wide);
    _mm_storeu_si128(target, _mm_unpacklo_epi16(blueGreenLow, redAlphaLow));
    _mm_storeu_si128(target + 1, _mm_unpackhi_epi16(blueGreenLow, redAlphaLow));
    _mm_storeu_si128(target + 2, _mm_unpacklo_epi16(blueGreenHigh, redAlphaHigh));
    _mm_storeu_si128(target + 3, _mm_unpackhi_epi16(blueGreenHigh, redAlphaHigh));
    wide += 16;
  }
  for (size_t x = blocks_.size() * 16; x < columns_.size(); ++x) {
    const AxisStep& c = columns_[x];
    *wide++ = Blend(argb_[row[c.first] & 15u], argb_[row[c.second] & 15u], c.weight);
  }
}
#else
void SharpBilinearScaler::WidenByShuffles(const uint8_t*, uint32_t*) {}
#endif

}  // namespace lumo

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

uint32_t Blend(uint32_t a, uint32_t b, uint32_t weight) {
  if (weight == 0 || a == b) return a;
  const uint32_t keep = 256 - weight;
  const uint32_t red = (((a >> 16) & 0xFF) * keep + ((b >> 16) & 0xFF) * weight) >> 8;
  const uint32_t green = (((a >> 8) & 0xFF) * keep + ((b >> 8) & 0xFF) * weight) >> 8;
  const uint32_t blue = ((a & 0xFF) * keep + (b & 0xFF) * weight) >> 8;
  return 0xFF000000u | (red << 16) | (green << 8) | blue;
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
  rowCache_.assign(
      static_cast<size_t>(std::max(0, sourceHeight)) * static_cast<size_t>(std::max(0, outWidth)),
      0);
}

void SharpBilinearScaler::Scale(const FrameView& frame, uint32_t* out, size_t pitchPixels) {
  if (frame.pixels == nullptr || frame.width != sourceWidth_ || frame.height != sourceHeight_) {
    return;
  }
  std::array<uint32_t, 16> argb{};
  for (size_t i = 0; i < argb.size(); ++i) {
    const Rgb rgb = EgaColourToRgb(frame.palette.colors[i]);
    argb[i] = 0xFF000000u | (uint32_t{rgb.r} << 16) | (uint32_t{rgb.g} << 8) | rgb.b;
  }
  const auto width = static_cast<size_t>(outWidth_);
  // Each source row is widened once; output rows then copy or blend two widened rows.
  for (int y = 0; y < sourceHeight_; ++y) {
    const uint8_t* row = frame.pixels + static_cast<size_t>(y) * static_cast<size_t>(frame.width);
    uint32_t* wide = rowCache_.data() + static_cast<size_t>(y) * width;
    for (size_t x = 0; x < width; ++x) {
      const AxisStep& c = columns_[x];
      wide[x] = Blend(argb[row[c.first] & 15u], argb[row[c.second] & 15u], c.weight);
    }
  }
  for (size_t y = 0; y < rows_.size(); ++y) {
    const AxisStep& r = rows_[y];
    uint32_t* target = out + y * pitchPixels;
    const uint32_t* first = rowCache_.data() + r.first * width;
    if (r.weight == 0) {
      std::memcpy(target, first, width * sizeof(uint32_t));
      continue;
    }
    const uint32_t* second = rowCache_.data() + r.second * width;
    for (size_t x = 0; x < width; ++x) target[x] = Blend(first[x], second[x], r.weight);
  }
}

void SharpBilinearScaler::ScaleRows(const FrameView& frame, int outTop, int outBottom,
                                    uint32_t* out, size_t pitchPixels) {
  if (frame.pixels == nullptr || frame.width != sourceWidth_ || frame.height != sourceHeight_) {
    return;
  }
  outTop = std::max(outTop, 0);
  outBottom = std::min(outBottom, outHeight_ - 1);
  if (outTop > outBottom) return;
  std::array<uint32_t, 16> argb{};
  for (size_t i = 0; i < argb.size(); ++i) {
    const Rgb rgb = EgaColourToRgb(frame.palette.colors[i]);
    argb[i] = 0xFF000000u | (uint32_t{rgb.r} << 16) | (uint32_t{rgb.g} << 8) | rgb.b;
  }
  const auto width = static_cast<size_t>(outWidth_);
  const int sourceTop = rows_[static_cast<size_t>(outTop)].first;
  const int sourceBottom = rows_[static_cast<size_t>(outBottom)].second;
  for (int y = sourceTop; y <= sourceBottom; ++y) {
    const uint8_t* row = frame.pixels + static_cast<size_t>(y) * static_cast<size_t>(frame.width);
    uint32_t* wide = rowCache_.data() + static_cast<size_t>(y) * width;
    for (size_t x = 0; x < width; ++x) {
      const AxisStep& c = columns_[x];
      wide[x] = Blend(argb[row[c.first] & 15u], argb[row[c.second] & 15u], c.weight);
    }
  }
  for (auto y = static_cast<size_t>(outTop); y <= static_cast<size_t>(outBottom); ++y) {
    const AxisStep& r = rows_[y];
    uint32_t* target = out + y * pitchPixels;
    const uint32_t* first = rowCache_.data() + r.first * width;
    if (r.weight == 0) {
      std::memcpy(target, first, width * sizeof(uint32_t));
      continue;
    }
    const uint32_t* second = rowCache_.data() + r.second * width;
    for (size_t x = 0; x < width; ++x) target[x] = Blend(first[x], second[x], r.weight);
  }
}

bool SharpBilinearScaler::OutputRowsOf(int sourceTop, int sourceBottom, int& outTop,
                                       int& outBottom) const {
  outTop = -1;
  outBottom = -1;
  for (size_t y = 0; y < rows_.size(); ++y) {
    const AxisStep& r = rows_[y];
    const bool reached = (r.first >= sourceTop && r.first <= sourceBottom) ||
                         (r.weight != 0 && r.second >= sourceTop && r.second <= sourceBottom);
    if (!reached) continue;
    if (outTop < 0) outTop = static_cast<int>(y);
    outBottom = static_cast<int>(y);
  }
  return outTop >= 0;
}

}  // namespace lumo

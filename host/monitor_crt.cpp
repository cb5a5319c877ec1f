// The crt model's tables and its row loop. The light of the picture is worked out in doubles once
// per size, with nothing but additions, multiplications, divisions and square roots (exactly
// rounded on every IEEE machine, the WebAssembly one included) and no library power or exponent,
// then rounded to small integers; every pixel after that is integer arithmetic. So the same frame
// gives the same bytes natively and in the page.
//
// The model, in the order light takes through it:
//   - the adapter's four drive levels per gun (0, 1/3, 2/3, full) become light through the
//     tube's gamma of 2.5;
//   - across a line the beam spot softens each pixel edge: the light at a point mixes the two
//     nearest pixels by how much of the spot's profile lies over each;
//   - down the picture every scan line is the spot's vertical profile, so between lines the light
//     falls into a gap; each output row takes the light of the profile over its own height
//     (which keeps rows even at any size), and the gaps show fully only where an output row is a
//     small part of a line;
//   - the light goes to the display as codes of a 2.25 gamma, about sRGB's.
// The spot's profile is the biweight (1 - (t/R)^2)^2, near a Gaussian but zero past R, so its
// integral is a polynomial and every weight reads at most two pixels or two lines.
#include "host/monitor_crt.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "host/ega_colour.h"

namespace lumo {

namespace {

// The brightness a monitor's owner turned up to make up for the gaps: the profile is scaled by
// this and the light of a row clipped at the full level, as a bright line fills out its pitch.
constexpr double kBeamGain = 1.2;
// With the mask on, the light of the two guns a stripe of the grille does not pass.
constexpr double kMaskOther = 0.6;
constexpr uint32_t kOpaque = 0xFF000000u;
constexpr uint32_t kRedBlue = 0x00FF00FFu;
constexpr uint32_t kGreen = 0x0000FF00u;

// The light of a gun driven at `drive` (0..1): drive^2.5.
double TubeLight(double drive) {
  return drive * drive * std::sqrt(drive);
}

// The light a display shows for a code of `x` (0..1): x^2.25.
double DisplayLight(double x) {
  return x * x * std::sqrt(std::sqrt(x));
}

struct DisplayCodes {
  std::array<double, 255> between{};  // the light halfway between code c and c + 1
  DisplayCodes() {
    for (int c = 0; c < 255; ++c) {
      between[static_cast<size_t>(c)] =
          (DisplayLight(c / 255.0) + DisplayLight((c + 1) / 255.0)) / 2.0;
    }
  }
};

// The display code whose light is nearest `light`.
uint8_t CodeOf(double light) {
  static const DisplayCodes codes;
  return static_cast<uint8_t>(std::upper_bound(codes.between.begin(), codes.between.end(), light) -
                              codes.between.begin());
}

// The factor on a display code that scales its light by `light` (0..1): light^(1/2.25), found by
// halving the interval, which rounds the same way everywhere.
double CodeScaleOf(double light) {
  double low = 0.0, high = 1.0;
  for (int i = 0; i < 60; ++i) {
    const double middle = (low + high) / 2.0;
    if (DisplayLight(middle) < light) {
      low = middle;
    } else {
      high = middle;
    }
  }
  return (low + high) / 2.0;
}

// The integral of the biweight profile from 0 to u (in units of its radius), clamped to its span.
double ProfileIntegral(double u) {
  u = std::clamp(u, -1.0, 1.0);
  const double u2 = u * u;
  return u * (1.0 - u2 * (2.0 / 3.0) + u2 * u2 / 5.0);
}

int RoundToInt(double x) {
  return static_cast<int>(std::floor(x + 0.5));
}

// Two widened rows into one output row. Each channel is (a * firstWeight + b * secondWeight) >> 8
// with the weights at most 256 together, so it fits a 16-bit lane: sixteen channels (four pixels)
// at a time where the compiler's vector types are in use, one by one otherwise, with the same
// result.
void BlendRows(const uint32_t* first, const uint32_t* second, uint32_t firstWeight,
               uint32_t secondWeight, uint32_t* target, size_t width) {
  size_t x = 0;
#if !defined(LUMO_PORTABLE_VECTORS)
  using Bytes16 = uint8_t __attribute__((vector_size(16)));
  using Lanes16 = uint16_t __attribute__((vector_size(32)));
  const auto keep = static_cast<uint16_t>(firstWeight);
  const auto take = static_cast<uint16_t>(secondWeight);
  const Bytes16 opaque = {0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255};
  for (; x + 4 <= width; x += 4) {
    Bytes16 a;
    Bytes16 b;
    std::memcpy(&a, first + x, sizeof a);
    std::memcpy(&b, second + x, sizeof b);
    const Lanes16 mixed =
        (__builtin_convertvector(a, Lanes16) * keep + __builtin_convertvector(b, Lanes16) * take) >>
        8;
    const Bytes16 blended = __builtin_convertvector(mixed, Bytes16) | opaque;
    std::memcpy(target + x, &blended, sizeof blended);
  }
#endif
  for (; x < width; ++x) {
    const uint32_t a = first[x];
    const uint32_t b = second[x];
    const uint32_t redBlue =
        (((a & kRedBlue) * firstWeight + (b & kRedBlue) * secondWeight) >> 8) & kRedBlue;
    const uint32_t green =
        (((a & kGreen) * firstWeight + (b & kGreen) * secondWeight) >> 8) & kGreen;
    target[x] = redBlue | green | kOpaque;
  }
}

}  // namespace

CrtTubeModel ModelOf(CrtTube tube) {
  // An EGA-class monitor's spot nearly filled the pitch of its 350 lines, leaving soft gaps; a
  // VGA monitor focused for 480 lines draws 350 with a spot about 350/480 as tall against their
  // pitch (0.6 rather than 0.68 of the pitch after a little more bloom), so its gaps go deeper.
  // Across the line both softened an edge over about one pixel of the 640.
  switch (tube) {
    case CrtTube::Ega:
      return CrtTubeModel{0.68, 0.5, false};
    case CrtTube::Vga:
      break;
  }
  return CrtTubeModel{0.6, 0.45, true};
}

Rgb CrtColourOf(uint8_t egaColour) {
  const Rgb drive = EgaColourToRgb(egaColour);
  const auto shown = [](uint8_t channel) { return CodeOf(TubeLight(channel / 255.0)); };
  return Rgb{shown(drive.r), shown(drive.g), shown(drive.b)};
}

double GapDepthAt(double rowsPerLine) {
  return std::clamp((rowsPerLine - 2.0) / 1.25, 0.0, 1.0);
}

void CrtScaler::SetTube(CrtTube tube) {
  if (tube == tube_) return;
  tube_ = tube;
  Rebuild();
}

void CrtScaler::SetMask(bool mask) {
  if (mask == mask_) return;
  mask_ = mask;
  Rebuild();
}

void CrtScaler::Resize(int sourceWidth, int sourceHeight, int outWidth, int outHeight) {
  if (SetSizes(sourceWidth, sourceHeight, outWidth, outHeight)) Rebuild();
}

namespace {

// The scan lines down the picture for one output height, and how deep the gaps between them show.
struct CrtRowGeometry {
  int perRow;     // scan lines a source row takes
  int lines;      // scan lines in all
  int outHeight;  // output rows
  double depth;   // how much of the full gap depth shows
  double radius;  // the spot's radius, in line pitches
};

// The lights of two source rows as one tap: light beyond full is clipped, and the rest becomes a
// scale on the display codes, shared between the rows as their light is.
CrtRowTap TapOf(double light0, double light1, int row0, int row1) {
  CrtRowTap tap;
  const double total = light0 + light1;
  if (total <= 0.0) return tap;
  const double shown = std::min(total, 1.0);
  const double scale = CodeScaleOf(shown) * 256.0 / total;
  int weight0 = RoundToInt(light0 * scale);
  int weight1 = RoundToInt(light1 * scale);
  if (weight0 + weight1 > 256) {
    if (weight0 >= weight1) {
      weight0 = 256 - weight1;
    } else {
      weight1 = 256 - weight0;
    }
  }
  if (row1 < row0) {
    std::swap(row0, row1);
    std::swap(weight0, weight1);
  }
  tap.first = static_cast<uint16_t>(row0);
  tap.second = static_cast<uint16_t>(row1);
  tap.firstWeight = static_cast<uint16_t>(weight0);
  tap.secondWeight = static_cast<uint16_t>(weight1);
  return tap;
}

// Output row `o` against the profiles of the two scan lines nearest its middle.
CrtRowTap RowTapAt(int o, const CrtRowGeometry& g) {
  const double top = static_cast<double>(o) * g.lines / g.outHeight;
  const double bottom = static_cast<double>(o + 1) * g.lines / g.outHeight;
  const double height = bottom - top;
  const double centre = (top + bottom) / 2.0;
  const int line = std::clamp(static_cast<int>(centre), 0, g.lines - 1);
  const int neighbour = centre - line < 0.5 ? line - 1 : line + 1;
  // The light each of the two lines gives this row, as a spot and as an even band.
  std::array<double, 2> spot{}, band{};
  const std::array<int, 2> which{line, neighbour};
  for (size_t i = 0; i < 2; ++i) {
    const int m = which[i];
    if (m < 0 || m >= g.lines) continue;
    const double middle = m + 0.5;
    spot[i] = kBeamGain * g.radius *
              (ProfileIntegral((bottom - middle) / g.radius) -
               ProfileIntegral((top - middle) / g.radius)) /
              height;
    band[i] =
        std::max(0.0, std::min(bottom, m + 1.0) - std::max(top, static_cast<double>(m))) / height;
  }
  // An output row taller than a line covers more than two; the nearest two stand for them.
  const double bandSum = band[0] + band[1];
  if (bandSum > 0.0) {
    band[0] /= bandSum;
    band[1] /= bandSum;
  }
  double light0 = g.depth * spot[0] + (1.0 - g.depth) * band[0];
  double light1 = g.depth * spot[1] + (1.0 - g.depth) * band[1];
  const int row0 = line / g.perRow;
  const int row1 = std::clamp(neighbour, 0, g.lines - 1) / g.perRow;
  if (row1 == row0) {
    light0 += light1;
    light1 = 0.0;
  }
  return TapOf(light0, light1, row0, row1);
}

// One mix of two neighbouring pixels across the line, and with the mask the grille's stripe.
struct SlotKey {
  int weight;
  int stripe;
  bool operator==(const SlotKey&) const = default;
};

// For each slot and each pair of the four channel levels, the display code of the mixed light.
std::vector<std::array<std::array<uint8_t, 16>, 3>> SlotLevelsOf(
    const std::vector<SlotKey>& slots) {
  std::array<double, 4> light{};
  for (size_t level = 0; level < light.size(); ++level)
    light[level] = TubeLight(static_cast<double>(level) / 3.0);
  std::vector<std::array<std::array<uint8_t, 16>, 3>> levels(slots.size());
  for (size_t s = 0; s < slots.size(); ++s) {
    const double weight = slots[s].weight / 256.0;
    for (size_t channel = 0; channel < 3; ++channel) {
      // Channels are blue, green, red; the grille's stripes run red, green, blue.
      const bool passed =
          slots[s].stripe < 0 || static_cast<size_t>(slots[s].stripe) == 2 - channel;
      const double gate = passed ? 1.0 : kMaskOther;
      for (size_t a = 0; a < 4; ++a) {
        for (size_t b = 0; b < 4; ++b) {
          levels[s][channel][a * 4 + b] =
              CodeOf(gate * ((1.0 - weight) * light[a] + weight * light[b]));
        }
      }
    }
  }
  return levels;
}

}  // namespace

void CrtScaler::Rebuild() {
  rows_.clear();
  columnRuns_.Clear();
  slotLevels_.clear();
  ForgetBlends();
  SizeWidened();
  if (sourceWidth_ <= 0 || sourceHeight_ <= 0 || outWidth_ <= 0 || outHeight_ <= 0) return;
  const CrtTubeModel model = ModelOf(tube_);
  BuildRows(model);
  BuildColumns(model);
}

// Down the picture: each output row against the scan lines' profiles.
void CrtScaler::BuildRows(const CrtTubeModel& model) {
  CrtRowGeometry geometry{};
  geometry.perRow = model.doubleScansLowModes && sourceHeight_ <= 240 ? 2 : 1;
  geometry.lines = sourceHeight_ * geometry.perRow;
  geometry.outHeight = outHeight_;
  geometry.depth = GapDepthAt(static_cast<double>(outHeight_) / geometry.lines);
  geometry.radius = model.spotRadiusLines;
  rows_.reserve(static_cast<size_t>(outHeight_));
  for (int o = 0; o < outHeight_; ++o) rows_.push_back(RowTapAt(o, geometry));
}

// Across the line: each output column between the two pixels whose edge is nearest.
void CrtScaler::BuildColumns(const CrtTubeModel& model) {
  std::vector<SlotKey> slots;
  for (int o = 0; o < outWidth_; ++o) {
    const double x = (o + 0.5) * sourceWidth_ / outWidth_;
    const int edge = static_cast<int>(std::floor(x + 0.5));
    const double past = x - edge;  // how far past the edge between pixels edge - 1 and edge
    int left = std::clamp(edge - 1, 0, sourceWidth_ - 1);
    int right = std::clamp(edge, 0, sourceWidth_ - 1);
    int weight = RoundToInt(256.0 * (ProfileIntegral(past / model.spotRadiusPixels) + 8.0 / 15.0) /
                            (16.0 / 15.0));
    if (left == right || weight <= 0) {
      weight = 0;
      right = left;
    } else if (weight >= 256) {
      weight = 0;
      left = right;
    }
    const SlotKey key{weight, mask_ ? o % 3 : -1};
    auto slot = std::find(slots.begin(), slots.end(), key);
    if (slot == slots.end()) slot = slots.insert(slots.end(), key);
    const auto code = static_cast<uint32_t>(left) | static_cast<uint32_t>(right != left) << 15 |
                      static_cast<uint32_t>(slot - slots.begin()) << 16;
    columnRuns_.Add(code);
  }
  slotLevels_ = SlotLevelsOf(slots);
}

void CrtScaler::PrepareColours(const FrameView& frame) {
  if (!ColoursChanged(frame)) return;
  // Each value's level (0..3) per channel, blue first.
  const std::vector<uint8_t> colours = ColoursOfValues(frame);
  std::vector<std::array<uint8_t, 3>> levels(colours.size());
  for (size_t i = 0; i < levels.size(); ++i) {
    const Rgb rgb = EgaColourToRgb(colours[i]);
    levels[i] = {static_cast<uint8_t>(rgb.b / 85), static_cast<uint8_t>(rgb.g / 85),
                 static_cast<uint8_t>(rgb.r / 85)};
  }
  const uint32_t bits = PixelBitsOf(frame.kind);
  const size_t pairs = size_t{1} << (2 * bits);
  const size_t mask = (size_t{1} << bits) - 1;
  blends_.resize(slotLevels_.size() * pairs);
  for (size_t s = 0; s < slotLevels_.size(); ++s) {
    const auto& table = slotLevels_[s];
    for (size_t pair = 0; pair < pairs; ++pair) {
      const auto& a = levels[pair >> bits];
      const auto& b = levels[pair & mask];
      uint32_t pixel = kOpaque;
      for (size_t channel = 0; channel < 3; ++channel) {
        pixel |= uint32_t{table[channel][a[channel] * 4u + b[channel]]} << (8 * channel);
      }
      blends_[s * pairs + pair] = pixel;
    }
  }
}

void CrtScaler::ScaleRows(const FrameView& frame, RowSpan rows, uint32_t* out, size_t pitchPixels) {
  if (frame.pixels == nullptr || frame.width != sourceWidth_ || frame.height != sourceHeight_ ||
      rows.first < 0 || rows.count <= 0 || rows.first + rows.count > outHeight_ || rows_.empty()) {
    return;
  }
  PrepareColours(frame);
  ForgetWidened();
  const auto width = static_cast<size_t>(outWidth_);
  for (int y = rows.first; y < rows.first + rows.count; ++y) {
    const CrtRowTap& r = rows_[static_cast<size_t>(y)];
    uint32_t* target = out + static_cast<size_t>(y - rows.first) * pitchPixels;
    if (r.firstWeight == 0 && r.secondWeight == 0) {
      std::fill(target, target + width, kOpaque);
    } else if (r.secondWeight == 0 && r.firstWeight == 256) {
      std::memcpy(target, Widened(frame, r.first), width * sizeof(uint32_t));
    } else {
      const uint32_t* first = Widened(frame, r.first);
      const uint32_t* second = r.secondWeight == 0 ? first : Widened(frame, r.second);
      BlendRows(first, second, r.firstWeight, r.secondWeight, target, width);
    }
  }
}

const uint32_t* CrtScaler::Widened(const FrameView& frame, size_t y) {
  const uint8_t* row = frame.pixels + y * static_cast<size_t>(frame.width);
  if (frame.kind == PixelKind::ColourNumber) {
    return WidenedRow(
        y, [&](uint32_t* wide) { columnRuns_.Widen(wide, PairLookup<6>(row, blends_.data())); });
  }
  // Palette indices keep a lookup written out in place: through PairLookup<4> the whole frame
  // took a tenth longer.
  return WidenedRow(y, [&](uint32_t* wide) {
    const uint32_t* blends = blends_.data();
    const auto pixelOf = [&](uint32_t code) {
      const uint32_t first = code & 0x7FFFu;
      const uint32_t pair = (row[first] & 15u) << 4 | (row[first + (code >> 15 & 1u)] & 15u);
      return blends[(code >> 16) << 8 | pair];
    };
    columnRuns_.Widen(wide, pixelOf);
  });
}

}  // namespace lumo

// Stroked text: SetTextStyle, SetTextJustify, OutTextXY, OutText, TextWidth, TextHeight.
//
// Glyphs are drawn from the embedded Hershey tables as one-pixel solid lines in the current
// colour, in copy mode, clipped like lines. Size n scales a font by n/4 of its size-4 form; the
// size-4 scales are chosen so that Small at size 5 is 9 pixels tall and the longest texts of the
// show fit the 638-pixel drawing area. Positions are rounded from exact font units, so a string
// is as wide as TextWidth says wherever it is drawn.
#include <algorithm>
#include <string>

#include "kernel/arithmetic.h"
#include "kernel/internal/fonts.h"
#include "kernel/internal/kernel_state.h"

namespace lumo {

using kernel::KernelState;
using kernel::State;

namespace {

// Pixels per font unit at size 4, as a fraction.
struct Scale {
  int64_t numerator;
  int64_t denominator;
};

struct FontFace {
  const StrokeFont& strokes;
  Scale sizeFour;
};

const FontFace& FaceOf(uint16_t font) {
  // Small: 21 units of capital height are 7.2 pixels at size 4, 9 at size 5.
  static const FontFace small{SmallStrokes(), {12, 35}};
  // Triplex and Gothic: capitals 16 pixels tall at size 4, 20 at size 5.
  static const FontFace triplex{TriplexStrokes(), {16, 21}};
  static const FontFace gothic{GothicStrokes(), {16, 21}};
  switch (font) {
    case kTriplexFont:
      return triplex;
    case kGothicFont:
      return gothic;
    default:
      return small;
  }
}

// Font units to pixels at the current size, rounded half up: floor((2 units num + den) / 2 den).
struct Scaler {
  Scaler(int64_t numerator, int64_t denominator)
      : twiceNumerator(2 * numerator), half(denominator), divide(2 * denominator) {}
  int64_t Pixels(int64_t units) const { return divide(units * twiceNumerator + half); }

  int64_t twiceNumerator;
  int64_t half;  // of the divisor
  FloorDivider divide;
};

Scaler CurrentScaler(const KernelState& s) {
  const FontFace& face = FaceOf(s.text.font);
  return Scaler{face.sizeFour.numerator * s.text.charSize, face.sizeFour.denominator * 4};
}

const StrokeGlyph* GlyphOf(const StrokeFont& font, char c) {
  const auto code = static_cast<unsigned char>(c);
  if (code < kFirstGlyph || code >= kFirstGlyph + kGlyphCount) return nullptr;
  return &font.glyphs[code - kFirstGlyph];
}

int64_t AdvanceUnits(const StrokeFont& font, const std::string& text) {
  int64_t units = 0;
  for (char c : text) {
    if (const StrokeGlyph* glyph = GlyphOf(font, c)) units += glyph->advance;
  }
  return units;
}

}  // namespace

void SetTextStyle(uint16_t font, uint16_t direction, uint16_t charSize) {
  KernelState& s = State();
  kernel::Report(Work::KernelCall);
  if (font > kGothicFont) {
    s.result = kGraphInvalidFontNumber;
    return;
  }
  s.text.font = font;
  s.text.direction = direction == 0 ? kHorizontalText : 1;
  s.text.charSize = std::clamp<uint16_t>(charSize, 1, 10);
}

void SetTextJustify(uint16_t horiz, uint16_t vert) {
  KernelState& s = State();
  if (horiz > kRightText || vert > kTopText) {
    s.result = kGraphError;
    return;
  }
  s.text.horiz = horiz;
  s.text.vert = vert;
}

void GetTextSettings(TextSettingsType& settings) {
  settings = State().text;
}

uint16_t TextHeight(const std::string& /*text*/) {
  const KernelState& s = State();
  return static_cast<uint16_t>(CurrentScaler(s).Pixels(FaceOf(s.text.font).strokes.capHeight));
}

uint16_t TextWidth(const std::string& text) {
  const KernelState& s = State();
  const int64_t units = AdvanceUnits(FaceOf(s.text.font).strokes, text);
  return static_cast<uint16_t>(std::min<int64_t>(CurrentScaler(s).Pixels(units), 0xFFFF));
}

void OutTextXY(int16_t x, int16_t y, const std::string& text) {
  KernelState& s = State();
  kernel::Report(Work::KernelCall);
  const StrokeFont& font = FaceOf(s.text.font).strokes;
  const Scaler scale = CurrentScaler(s);
  const int64_t width = scale.Pixels(AdvanceUnits(font, text));
  const int64_t height = scale.Pixels(font.capHeight);
  // Offsets along the text (u, right) and across it (v, down) from the anchor to the baseline's
  // left end; vertical text turns them a quarter counter-clockwise.
  int64_t u0 = 0;
  if (s.text.horiz == kCentreText) u0 = -width / 2;
  if (s.text.horiz == kRightText) u0 = -width;
  int64_t v0 = 0;
  if (s.text.vert == kTopText) v0 = height;
  if (s.text.vert == 1) v0 = height / 2;
  const bool vertical = s.text.direction != kHorizontalText;
  const int64_t anchorX = kernel::AbsX(s, x), anchorY = kernel::AbsY(s, y);
  auto screenX = [&](int64_t u, int64_t v) { return vertical ? anchorX + v : anchorX + u; };
  auto screenY = [&](int64_t u, int64_t v) { return vertical ? anchorY - u : anchorY + v; };

  kernel::LinePen pen;
  pen.colour = s.colour;
  int64_t penUnits = 0;
  for (char c : text) {
    const StrokeGlyph* glyph = GlyphOf(font, c);
    if (glyph == nullptr) continue;
    const std::span<const StrokePoint> points = font.points.subspan(glyph->first, glyph->count);
    uint32_t segments = 0;
    uint32_t stepped = 0;
    // Each point is scaled once, as the end of one stroke and the start of the next.
    int64_t ua = 0, va = 0;
    for (size_t i = 0; i < points.size(); ++i) {
      if (points[i] == kPenUp) continue;
      const int64_t ub = u0 + scale.Pixels(penUnits + points[i].x);
      const int64_t vb = v0 - scale.Pixels(points[i].y);
      if (i > 0 && points[i - 1] != kPenUp) {
        stepped += kernel::StrokeLine(s, screenX(ua, va), screenY(ua, va), screenX(ub, vb),
                                      screenY(ub, vb), pen);
        ++segments;
      }
      ua = ub;
      va = vb;
    }
    kernel::Report(Work::TextStroke, segments);
    kernel::Report(Work::LinePixel, stepped);
    penUnits += glyph->advance;
  }
}

void OutText(const std::string& text) {
  KernelState& s = State();
  OutTextXY(s.cpX, s.cpY, text);
  if (s.text.horiz == kLeftText && s.text.direction == kHorizontalText) {
    const int64_t moved = int64_t{s.cpX} + TextWidth(text);
    s.cpX = Wrap16(moved);
  }
}

}  // namespace lumo
